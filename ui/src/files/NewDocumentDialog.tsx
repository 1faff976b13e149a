import { useEffect, useState } from "react";
import { artifact_create, artifact_templates } from "../native/command_bindings";
import type { Artifact, DocumentTemplate } from "../native/records";
import { error_text } from "../native/error_text";
import { Button } from "../kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { merge_classes } from "../kit/merge_classes";
import { Spinner } from "../kit/Spinner";
import { templates_of } from "./template_cache";

export interface NewDocumentDialogProps {
  projectUuid: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: (cuid: string) => void;
}

export function NewDocumentDialog({ projectUuid, open, onOpenChange, onCreated }: NewDocumentDialogProps) {
  const [templates, set_templates] = useState<DocumentTemplate[] | null>(null);
  const [selected, set_selected] = useState<string | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [creating, set_creating] = useState(false);

  // Asked afresh at every opening; an answer that comes after closing is dropped.
  useEffect(() => {
    if (!open) return;
    let shown = true;
    set_error(null);
    artifact_templates().then(
      (reply) => {
        if (!shown) return;
        const listed = templates_of(reply);
        set_templates(listed);
        set_selected((current) => current ?? listed[0]?.cuid ?? null);
      },
      (failure: unknown) => {
        if (shown) set_error(error_text(failure));
      },
    );
    return () => {
      shown = false;
    };
  }, [open]);

  const create = () => {
    if (selected === null || creating) return;
    set_creating(true);
    set_error(null);
    artifact_create(projectUuid, selected)
      .then(
        (reply) => {
          const cuid = (reply as { artifact?: Artifact } | null)?.artifact?.cuid;
          if (typeof cuid === "string") onCreated(cuid);
          onOpenChange(false);
        },
        (failure: unknown) => set_error(error_text(failure)),
      )
      .finally(() => set_creating(false));
  };

  const chosen = templates?.find((t) => t.cuid === selected) ?? null;
  const sections = chosen?.sections ?? [];

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>New document</DialogTitle>
          <DialogDescription>
            Written from this project's own material — its uploads and its finished research. Nothing is drawn from the web.
          </DialogDescription>
        </DialogHeader>
        {templates === null && error === null && (
          <p className="flex items-center gap-2 text-sm text-muted-foreground">
            <Spinner /> Loading templates…
          </p>
        )}
        {templates !== null && templates.length === 0 && (
          <p className="text-sm text-muted-foreground">No document templates are set up yet.</p>
        )}
        {templates !== null && templates.length > 0 && (
          <div role="listbox" aria-label="Templates" className="flex max-h-64 flex-col gap-1 overflow-y-auto">
            {templates.map((template) => (
              <button
                key={template.cuid}
                type="button"
                role="option"
                aria-selected={template.cuid === selected}
                onClick={() => set_selected(template.cuid)}
                className={merge_classes(
                  "flex flex-col items-start rounded-md border px-3 py-2 text-left text-sm hover:bg-accent/50",
                  template.cuid === selected && "border-primary bg-accent",
                )}
              >
                <span className="font-medium">{template.name}</span>
                {template.description && <span className="text-xs text-muted-foreground">{template.description}</span>}
              </button>
            ))}
          </div>
        )}
        {sections.length > 0 && (
          <div className="text-sm">
            <h3 className="font-medium">{`${sections.length} sections`}</h3>
            <ol className="text-muted-foreground">
              {sections.map((section, index) => (
                <li key={section.key}>{`${index + 1}. ${section.title}`}</li>
              ))}
            </ol>
          </div>
        )}
        {error !== null && <p className="text-sm text-destructive">{error}</p>}
        <DialogFooter>
          <Button variant="outline" disabled={creating} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={selected === null || creating} onClick={create}>
            {creating ? (
              <>
                <Spinner /> Creating…
              </>
            ) : (
              "Create"
            )}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

import { useRef, useState } from "react";
import { artifact_brief, artifact_create } from "../native/command_bindings";
import type { Artifact } from "../native/records";
import { UNREADABLE_REPLY, error_text } from "../native/error_text";
import { send_document_created } from "../kit/page_events";
import { Button } from "../kit/Button";
import { FileTextIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { use_is_current } from "../kit/use_is_current";
import { cached_templates } from "./template_cache";

export interface SuggestedDocument {
  templateSku: string;
  templateName?: string | null;
  context?: string | null;
}

export interface StartedDocument {
  cuid: string;
  title: string;
}

export interface SuggestedDocumentCardProps {
  suggestion: SuggestedDocument;
  projectUuid: string | null;
  started: StartedDocument | null;
  onStarted: (cuid: string, title: string) => void;
  onOpenArtifact?: (cuid: string) => void;
}

/** Creates the document a chat answer proposes, tells the documents panel, and seeds its briefing. */
export function SuggestedDocumentCard({ suggestion, projectUuid, started, onStarted, onOpenArtifact }: SuggestedDocumentCardProps) {
  const [starting, set_starting] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const running = useRef(false);
  const is_current = use_is_current(projectUuid ?? "");
  const open_artifact = useRef(onOpenArtifact);
  open_artifact.current = onOpenArtifact;

  if (!projectUuid || !onOpenArtifact) return null;

  if (started) {
    return (
      <Button variant="outline" size="sm" className="mt-2" onClick={() => onOpenArtifact(started.cuid)}>
        <FileTextIcon aria-hidden="true" />
        <span className="truncate">{started.title}</span>
        <span className="text-muted-foreground">View document</span>
      </Button>
    );
  }

  const start = async () => {
    if (running.current) return;
    running.current = true;
    set_starting(true);
    set_error(null);
    const project = projectUuid;
    try {
      let created: Artifact;
      try {
        const template = (await cached_templates()).find((t) => t.sku === suggestion.templateSku);
        if (!template) throw "That document type is no longer available.";
        const reply = (await artifact_create(project, template.cuid)) as { artifact?: Artifact } | null;
        if (!reply?.artifact?.cuid) throw UNREADABLE_REPLY;
        created = reply.artifact;
      } catch (failure) {
        if (is_current(project)) set_error(error_text(failure));
        return;
      }
      onStarted(created.cuid, created.title);
      send_document_created(project);
      try {
        await artifact_brief(project, created.cuid, suggestion.context ?? "");
      } catch (failure) {
        console.error("[artifacts] seed turn failed:", failure);
      }
      // The seed may take minutes: open the document only if its project is still shown here.
      if (is_current(project)) open_artifact.current?.(created.cuid);
    } finally {
      running.current = false;
      set_starting(false);
    }
  };

  return (
    <div data-slot="suggested-document" className="mt-2 flex flex-col gap-1 rounded-md border p-3 text-sm">
      <div className="flex items-center gap-2">
        <FileTextIcon className="size-4 text-muted-foreground" aria-hidden="true" />
        <span className="flex-1 font-medium">{suggestion.templateName}</span>
        <Button size="sm" disabled={starting} onClick={() => void start()}>
          {starting ? (
            <>
              <Spinner /> Starting…
            </>
          ) : (
            "Start"
          )}
        </Button>
      </div>
      {error !== null && <p className="text-xs text-destructive">{error}</p>}
    </div>
  );
}

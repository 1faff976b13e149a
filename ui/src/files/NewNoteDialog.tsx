import { useState } from "react";
import { Spinner } from "../kit/Spinner";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { Button } from "../kit/Button";
import { Textarea } from "../kit/fields";
import { note_create } from "../native/command_bindings";
import { error_text } from "../native/error_text";
import { note_source_label } from "./note_source";
import { use_busy } from "../kit/use_busy";

/** What a selection turns into before the user writes the note. */
export interface NoteDraft {
  projectUuid: string;
  source: string;
  sourceLabel: string | null;
  selectedText: string | null;
}

/** "From <source> — <label>. …", the dialog's line about where the passage came from. */
export function note_origin_line(draft: Pick<NoteDraft, "source" | "sourceLabel">): string {
  const label = draft.sourceLabel ? ` — ${draft.sourceLabel}` : "";
  return `From ${note_source_label(draft.source)}${label}. Edit it however you like before saving.`;
}

export interface NewNoteDialogProps {
  draft: NoteDraft | null;
  onOpenChange: (open: boolean) => void;
}

export function NewNoteDialog({ draft, onOpenChange }: NewNoteDialogProps) {
  const [shown, setShown] = useState<NoteDraft | null>(null);
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const save = use_busy();

  if (draft !== shown) {
    setShown(draft);
    setText(draft?.selectedText ?? "");
    setError(null);
  }

  const close_unless_saving = (open: boolean) => {
    if (!open && save.busy()) return;
    onOpenChange(open);
  };

  const save_note = () =>
    save.run(async () => {
      const body = text.trim();
      if (!draft || body === "") return;
      setError(null);
      try {
        await note_create({ ...draft, body });
        onOpenChange(false);
      } catch (failure) {
        setError(error_text(failure));
      }
    });

  return (
    <Dialog open={draft !== null} onOpenChange={close_unless_saving}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>New Note</DialogTitle>
          {draft && <DialogDescription>{note_origin_line(draft)}</DialogDescription>}
        </DialogHeader>
        <Textarea rows={6} autoFocus value={text} placeholder="Write your note…" onChange={(e) => setText(e.target.value)} />
        {error && <p className="text-sm text-destructive">{error}</p>}
        <DialogFooter>
          <Button variant="outline" disabled={save.busy()} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={save.busy() || text.trim() === ""} onClick={() => void save_note()}>
            {save.busy() && <Spinner />}
            Save Note
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

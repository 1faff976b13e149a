import { useState } from "react";
import { Spinner } from "../kit/Spinner";
import { Button } from "../kit/Button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { Textarea } from "../kit/fields";
import type { Note } from "../native/records";
import { use_busy } from "../kit/use_busy";

export interface NoteEditDialogProps {
  note: Note | null;
  onClose: () => void;
  /** Saves the new body; resolves true when it was saved. */
  onSave: (note: Note, body: string) => Promise<boolean>;
}

export function NoteEditDialog({ note, onClose, onSave }: NoteEditDialogProps) {
  const [shown, setShown] = useState<Note | null>(null);
  const [draft, setDraft] = useState("");
  const save = use_busy();

  if (note !== shown) {
    setShown(note);
    setDraft(note?.body ?? "");
  }

  const save_note = () =>
    save.run(async () => {
      const body = draft.trim();
      if (!note || body === "") return;
      if (await onSave(note, body)) onClose();
    });

  return (
    <Dialog open={note !== null} onOpenChange={(open) => !open && !save.busy() && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Edit Note</DialogTitle>
        </DialogHeader>
        <Textarea rows={6} autoFocus value={draft} onChange={(e) => setDraft(e.target.value)} />
        <DialogFooter>
          <Button variant="outline" disabled={save.busy()} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={save.busy() || draft.trim() === ""} onClick={() => void save_note()}>
            {save.busy() && <Spinner />}
            Save
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

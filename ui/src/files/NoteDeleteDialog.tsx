import { Button } from "../kit/Button";
import {
  ConfirmDialog,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import type { Note } from "../native/records";
import { use_busy } from "../kit/use_busy";

export interface NoteDeleteDialogProps {
  note: Note | null;
  onClose: () => void;
  /** Removes the note; resolves true when it was removed. */
  onDelete: (note: Note) => Promise<boolean>;
}

export function NoteDeleteDialog({ note, onClose, onDelete }: NoteDeleteDialogProps) {
  const deletion = use_busy();
  const delete_note = () =>
    deletion.run(async () => {
      if (note && (await onDelete(note))) onClose();
    });

  return (
    <ConfirmDialog open={note !== null} onOpenChange={(open) => !open && !deletion.busy() && onClose()}>
      <ConfirmDialogContent>
        <ConfirmDialogHeader>
          <ConfirmDialogTitle>Delete this note?</ConfirmDialogTitle>
          <ConfirmDialogDescription>This can't be undone.</ConfirmDialogDescription>
        </ConfirmDialogHeader>
        <ConfirmDialogFooter>
          <ConfirmDialogCancel disabled={deletion.busy()}>Keep it</ConfirmDialogCancel>
          {/* A plain button: the confirmation stays open until the removal has ended. */}
          <Button variant="destructive" disabled={deletion.busy()} onClick={() => void delete_note()}>
            {deletion.busy() ? "Deleting…" : "Delete"}
          </Button>
        </ConfirmDialogFooter>
      </ConfirmDialogContent>
    </ConfirmDialog>
  );
}

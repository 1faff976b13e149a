import { Button } from "../kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import type { Note } from "../native/records";
import { format_note_time } from "./note_time";
import { NoteSourceIcon } from "./note_source";
import { note_title } from "./NoteRow";

export interface NoteViewDialogProps {
  note: Note | null;
  onClose: () => void;
  onEdit: (note: Note) => void;
  onOpenProject: (projectUuid: string) => void;
}

export function NoteViewDialog({ note, onClose, onEdit, onOpenProject }: NoteViewDialogProps) {
  return (
    <Dialog open={note !== null} onOpenChange={(open) => !open && onClose()}>
      {note && (
        <DialogContent>
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <NoteSourceIcon source={note.source} className="size-4 shrink-0" />
              {note_title(note)}
            </DialogTitle>
            <DialogDescription>{format_note_time(note.createdAt)}</DialogDescription>
          </DialogHeader>
          <div className="grid min-h-0 gap-4 overflow-y-auto text-sm" tabIndex={0}>
            <p className="whitespace-pre-wrap">{note.body}</p>
            {note.selectedText && (
              <blockquote className="border-l-2 pl-3 text-muted-foreground italic">
                “{note.selectedText}”
              </blockquote>
            )}
          </div>
          <DialogFooter>
            <Button variant="outline" onClick={() => onEdit(note)}>
              Edit
            </Button>
            <Button
              className="min-w-0 shrink"
              title={note.projectName ?? undefined}
              onClick={() => {
                onOpenProject(note.projectUuid);
                onClose();
              }}
            >
              <span className="truncate">Open {note.projectName}</span>
            </Button>
          </DialogFooter>
        </DialogContent>
      )}
    </Dialog>
  );
}

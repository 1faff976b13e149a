import { PencilIcon, Trash2Icon } from "../kit/icons";
import type { Note } from "../native/records";
import { format_note_time } from "./note_time";
import { NoteSourceIcon, note_source_label } from "./note_source";
import { RowAction } from "./RowAction";

/** The note's title: its source's label, else its project, else the kind of source. */
export function note_title(note: Pick<Note, "sourceLabel" | "projectName" | "source">): string {
  return note.sourceLabel || note.projectName || note_source_label(note.source);
}

export interface NoteRowProps {
  note: Note;
  onView: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function NoteRow({ note, onView, onEdit, onDelete }: NoteRowProps) {
  const title = note_title(note);
  return (
    <li className="flex flex-col gap-1">
      <div
        data-slot="note-row"
        onClick={onView}
        className="flex cursor-pointer flex-col gap-1 rounded-lg border bg-card px-3 py-2 text-sm shadow-xs hover:bg-accent/50"
      >
        <div className="flex items-center gap-2">
          <NoteSourceIcon source={note.source} className="size-4 shrink-0 text-muted-foreground" />
          <button
            type="button"
            data-slot="row-title"
            title={title}
            className="min-w-0 flex-1 truncate text-left font-medium outline-none focus-visible:underline"
          >
            {title}
          </button>
          <RowAction label="Edit note" title="Edit" onClick={onEdit}>
            <PencilIcon aria-hidden="true" />
          </RowAction>
          <RowAction label="Delete note" title="Delete" onClick={onDelete}>
            <Trash2Icon aria-hidden="true" />
          </RowAction>
        </div>
        <p className="truncate text-muted-foreground">{note.body}</p>
      </div>
      <span className="px-1 text-xs text-muted-foreground">{format_note_time(note.createdAt)}</span>
    </li>
  );
}

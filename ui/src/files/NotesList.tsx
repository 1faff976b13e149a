// The home page's notes: every note of the user, read, edited and deleted here.
import { useEffect, useState } from "react";
import { note_remove, note_update, notes_list } from "../native/command_bindings";
import type { Note } from "../native/records";
import { error_text } from "../native/error_text";
import { NoteRow } from "./NoteRow";
import { NoteViewDialog } from "./NoteViewDialog";
import { NoteEditDialog } from "./NoteEditDialog";
import { NoteDeleteDialog } from "./NoteDeleteDialog";

export interface NotesListProps {
  onOpenProject: (projectUuid: string) => void;
}

const list_of_notes = (reply: unknown): Note[] => (reply as { notes?: Note[] } | null)?.notes ?? [];

/** The saved note: the answer's when it is that note, else the old one with the new body. */
function saved_note(reply: unknown, note: Note, body: string): Note {
  const answered = (reply as { note?: unknown } | null)?.note as Note | undefined;
  return answered && typeof answered === "object" && answered.cuid === note.cuid ? answered : { ...note, body };
}

export function NotesList({ onOpenProject }: NotesListProps) {
  const [notes, setNotes] = useState<Note[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [viewing, setViewing] = useState<Note | null>(null);
  const [editing, setEditing] = useState<Note | null>(null);
  const [deleting, setDeleting] = useState<Note | null>(null);

  useEffect(() => {
    let live = true;
    notes_list().then(
      (reply) => live && setNotes(list_of_notes(reply)),
      (failure: unknown) => live && setError(error_text(failure)),
    );
    return () => {
      live = false;
    };
  }, []);

  const update = async (note: Note, body: string) => {
    setError(null);
    try {
      const reply = await note_update(note.cuid, body);
      setNotes((list) => list?.map((n) => (n.cuid === note.cuid ? saved_note(reply, note, body) : n)) ?? list);
      return true;
    } catch (failure) {
      setError(error_text(failure));
      return false;
    }
  };

  const remove = async (note: Note) => {
    setError(null);
    try {
      await note_remove(note.cuid);
      setNotes((list) => list?.filter((n) => n.cuid !== note.cuid) ?? list);
      return true;
    } catch (failure) {
      setError(error_text(failure));
      return false;
    }
  };

  return (
    <section data-slot="notes-list" className="flex flex-col gap-3">
      <h2 className="text-sm font-semibold">Notes</h2>
      {notes === null ? (
        <p className="text-sm text-muted-foreground">Loading…</p>
      ) : notes.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          Highlight anything in chat, a report, or a document and save it as a note — it'll show up here.
        </p>
      ) : (
        <ul className="flex flex-col gap-2">
          {notes.map((note) => (
            <NoteRow
              key={note.cuid}
              note={note}
              onView={() => setViewing(note)}
              onEdit={() => setEditing(note)}
              onDelete={() => setDeleting(note)}
            />
          ))}
        </ul>
      )}
      {error && <p className="text-xs text-destructive">{error}</p>}
      <NoteViewDialog
        note={viewing}
        onClose={() => setViewing(null)}
        onEdit={(note) => {
          setViewing(null);
          setEditing(note);
        }}
        onOpenProject={onOpenProject}
      />
      <NoteEditDialog note={editing} onClose={() => setEditing(null)} onSave={update} />
      <NoteDeleteDialog note={deleting} onClose={() => setDeleting(null)} onDelete={remove} />
    </section>
  );
}

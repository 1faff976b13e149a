export interface NotesListProps {
  onOpenProject: (uuid: string) => void;
}

export function NotesList(_props: NotesListProps) {
  return null;
}

import type { ComponentProps } from "react";
import { FileTextIcon, MessageSquareIcon, StickyNoteIcon } from "../kit/icons";
import { own_entry } from "../kit/own_entry";

interface NoteSource {
  label: string;
  Icon: typeof FileTextIcon;
}

const SOURCES: Record<string, NoteSource> = {
  chat: { label: "Chat", Icon: MessageSquareIcon },
  report: { label: "Research", Icon: FileTextIcon },
  document: { label: "Document", Icon: FileTextIcon },
};
// A source the page does not know is shown as a plain note.
const UNKNOWN: NoteSource = { label: "Note", Icon: StickyNoteIcon };

const source_of = (source: string | null | undefined) => own_entry(SOURCES, source) ?? UNKNOWN;

export function note_source_label(source: string | null | undefined): string {
  return source_of(source).label;
}

export function NoteSourceIcon({ source, ...props }: { source: string | null | undefined } & ComponentProps<typeof FileTextIcon>) {
  const { Icon } = source_of(source);
  return <Icon aria-hidden="true" {...props} />;
}

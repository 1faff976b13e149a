// When a chat turn was written: the same short local text as a note's time.
import { format_note_time } from "../files/note_time";

/** The local time alone for a turn of today, else "<short month> <day> at <time>"; null without a usable time. */
export function format_turn_time(createdAt: string | null | undefined, now: Date = new Date()): string | null {
  return format_note_time(createdAt, now) || null;
}

/** The full local date and time, for the tooltip. */
export function format_turn_time_full(createdAt: string | null | undefined): string | null {
  const at = createdAt ? new Date(createdAt) : null;
  return at && !Number.isNaN(at.getTime()) ? at.toLocaleString(undefined, { dateStyle: "full", timeStyle: "short" }) : null;
}

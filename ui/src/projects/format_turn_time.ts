// When a chat turn was written, as the chat shows it under the turn.

function parse(createdAt: string | null | undefined): Date | null {
  if (!createdAt) return null;
  const at = new Date(createdAt);
  return Number.isNaN(at.getTime()) ? null : at;
}

function same_local_day(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/**
 * The local time alone for a turn of today (by the local calendar), else
 * "<short month> <day> at <time>"; null when there is no usable time.
 */
export function format_turn_time(
  createdAt: string | null | undefined,
  now: Date = new Date(),
  locales?: string,
): string | null {
  const at = parse(createdAt);
  if (!at) return null;
  const time = at.toLocaleTimeString(locales, { hour: "numeric", minute: "2-digit" });
  if (same_local_day(at, now)) return time;
  return `${at.toLocaleDateString(locales, { month: "short", day: "numeric" })} at ${time}`;
}

/** The full local date and time, for the tooltip. */
export function format_turn_time_full(createdAt: string | null | undefined, locales?: string): string | null {
  const at = parse(createdAt);
  return at ? at.toLocaleString(locales, { dateStyle: "full", timeStyle: "short" }) : null;
}

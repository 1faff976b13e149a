// When a note (or a written document) was made, as a short local text.

const TIME: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit" };
const DAY: Intl.DateTimeFormatOptions = { month: "short", day: "numeric" };

function same_local_day(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Today's times alone; other days as "<short date> at <time>"; nothing for a missing or unparsable date. */
export function format_note_time(createdAt: string | null | undefined, now: Date = new Date()): string {
  if (!createdAt) return "";
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return "";
  const time = date.toLocaleTimeString(undefined, TIME);
  if (same_local_day(date, now)) return time;
  return `${date.toLocaleDateString(undefined, DAY)} at ${time}`;
}

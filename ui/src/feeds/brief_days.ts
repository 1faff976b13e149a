// Day headings of the daily brief: each story under the day it is dated, in
// the user's time zone; stories without a usable date stand under "Earlier".

export const EARLIER = "Earlier";

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * The instant a story's date names. A date-only text ("2026-12-14") is a
 * calendar day, so it is read as local midnight of that day rather than UTC
 * midnight (which is the previous evening west of UTC); a day that does not
 * exist ("2026-02-30") is no date. Other texts are parsed as date-times, an
 * offset taken into the user's zone.
 */
function brief_date(text: string): Date | null {
  const day = DATE_ONLY.exec(text);
  if (day) {
    const [year, month, date] = day.slice(1).map(Number);
    const local = new Date(year, month - 1, date);
    const same = local.getFullYear() === year && local.getMonth() === month - 1 && local.getDate() === date;
    return same ? local : null;
  }
  const parsed = new Date(text);
  return Number.isNaN(parsed.getTime()) ? null : parsed;
}

/** "Monday, December 14, 2026" in United States English; "Earlier" for no usable date. */
export function brief_day_label(date: string | null | undefined, locale?: string): string {
  if (!date) return EARLIER;
  const when = brief_date(date);
  if (!when) return EARLIER;
  return when.toLocaleDateString(locale, { weekday: "long", month: "long", day: "numeric", year: "numeric" });
}

export interface DayGroup<T> {
  heading: string;
  entries: T[];
}

/**
 * Groups in the given order: an entry joins the last group when its heading is
 * the same, else starts a new one, so one day can head two groups.
 */
export function group_by_day<T>(entries: readonly T[], date_of: (entry: T) => string | null | undefined, locale?: string): DayGroup<T>[] {
  const groups: DayGroup<T>[] = [];
  for (const entry of entries) {
    const heading = brief_day_label(date_of(entry), locale);
    const last = groups.at(-1);
    if (last && last.heading === heading) last.entries.push(entry);
    else groups.push({ heading, entries: [entry] });
  }
  return groups;
}

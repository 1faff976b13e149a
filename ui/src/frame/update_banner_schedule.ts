// When the banner asks for updates next: at 06:00:00.000 local time, today
// when that is still ahead, else tomorrow. Computed afresh for every check,
// so clock and daylight-saving changes are absorbed.

/** Milliseconds from `now` to the next 06:00 local time (never zero). */
export function next_check_delay(now: Date = new Date()): number {
  const target = new Date(now.getTime());
  target.setHours(6, 0, 0, 0);
  if (target.getTime() <= now.getTime()) {
    // Calendar arithmetic on local fields: 06:00 stays 06:00 across a change of offset.
    target.setDate(target.getDate() + 1);
    target.setHours(6, 0, 0, 0);
  }
  return target.getTime() - now.getTime();
}

// The rail's two preferences in local storage. Storage failures are never
// fatal: reads fall back to the default, writes are skipped.

export const PINNED_PROJECTS_KEY = "vaxel.rail.pinnedProjects";
export const DAILY_BRIEF_OPEN_KEY = "vaxel.rail.dailyBrief.open";

/** The pinned uuids in pinning order; anything but a JSON array of strings counts as nothing pinned. */
export function load_pinned_projects(): Set<string> {
  try {
    const text = window.localStorage.getItem(PINNED_PROJECTS_KEY);
    if (text === null) return new Set();
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return new Set();
    return new Set(value.filter((v): v is string => typeof v === "string"));
  } catch {
    return new Set();
  }
}

export function save_pinned_projects(pinned: ReadonlySet<string>): void {
  try {
    window.localStorage.setItem(PINNED_PROJECTS_KEY, JSON.stringify([...pinned]));
  } catch {
    // The in-memory set keeps the change.
  }
}

/** Open unless the stored text is exactly "false". */
export function load_daily_brief_open(): boolean {
  try {
    return window.localStorage.getItem(DAILY_BRIEF_OPEN_KEY) !== "false";
  } catch {
    return true;
  }
}

export function save_daily_brief_open(open: boolean): void {
  try {
    window.localStorage.setItem(DAILY_BRIEF_OPEN_KEY, open ? "true" : "false");
  } catch {
    // The section keeps its new state for this run.
  }
}

// The page's local copy of research reports and of each project's report list,
// kept in the web view's local storage. Every operation is synchronous and
// never throws: a storage failure is swallowed.
import type { ReportListItem } from "../native/records";

const list_key = (projectUuid: string) => `vaxel.reports.${projectUuid}`;

/** Removes every cached report text and the index; report lists stay. */
export function clear_report_cache(): void {
  try {
    const doomed: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.startsWith("vaxel.report.")) doomed.push(key);
    }
    for (const key of doomed) localStorage.removeItem(key);
  } catch {
    // storage unavailable
  }
}

/** The project's report list as last received, or null when missing or unparsable. */
export function read_cached_report_list(projectUuid: string): ReportListItem[] | null {
  try {
    const text = localStorage.getItem(list_key(projectUuid));
    return text === null ? null : (JSON.parse(text) as ReportListItem[]);
  } catch {
    return null;
  }
}

/** Keeps the project's report list; when the write fails, clears the report cache instead. */
export function save_cached_report_list(projectUuid: string, items: readonly ReportListItem[]): void {
  try {
    localStorage.setItem(list_key(projectUuid), JSON.stringify(items));
  } catch {
    clear_report_cache();
  }
}

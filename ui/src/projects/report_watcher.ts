// The report watcher's rules: which running reports have left, what their
// final state tells the user, and how it reaches the desktop.
import * as native from "../native/command_bindings";
import { is_permission_granted, request_permission, send_notification } from "../native/plugins";
import type { ActiveReport, ReportListItem } from "../native/records";

export type ActiveMap = Map<string, ActiveReport>;

/** The answer's items by report; a later item with the same report replaces an earlier one. */
export function active_map(answer: unknown): ActiveMap {
  const items = (answer as { items?: ActiveReport[] } | null)?.items ?? [];
  return new Map(items.map((item) => [item.reportUuid, item]));
}

/** The reports of `previous`, in its order, that `current` no longer holds. */
export function departed(previous: ActiveMap, current: ActiveMap): ActiveReport[] {
  return [...previous.values()].filter((report) => !current.has(report.reportUuid));
}

export interface Notice {
  title: string;
  body: string;
}

// First match wins: a failed run outranks a failed summary, which outranks completion.
const NOTICES: { applies: (r: ReportListItem) => boolean; title: string; ending: string }[] = [
  { applies: (r) => r.status === "failed", title: "Research failed", ending: " did not complete." },
  {
    applies: (r) => r.summaryStatus === "failed",
    title: "Research needs attention",
    ending: " finished, but the summary failed to write.",
  },
  { applies: (r) => r.status === "complete", title: "Research ready", ending: " is ready to read." },
];

/** What to tell about a report that left the active list, named as it was seen while running; null for nothing. */
export function completion_notice(report: ReportListItem, seen: ActiveReport): Notice | null {
  const notice = NOTICES.find((n) => n.applies(report));
  return notice ? { title: notice.title, body: `${seen.name} — ${seen.projectName}${notice.ending}` } : null;
}

/** Shows a system notification, asking for permission first when it is not granted. */
export async function notify_user(title: string, body: string): Promise<void> {
  try {
    if (!(await is_permission_granted()) && (await request_permission()) !== "granted") return;
    await send_notification({ title, body });
  } catch (error) {
    console.error("[reports] notification failed:", error);
  }
}

/**
 * Looks a departed report up in its project's list and tells the user how it
 * ended. `live` says whether the watcher still runs: an answer that comes after
 * it stopped shows nothing and asks for nothing.
 */
export async function check_finished_report(seen: ActiveReport, live: () => boolean): Promise<void> {
  let answer: unknown;
  try {
    answer = await native.project_reports(seen.projectUuid);
  } catch (error) {
    console.error("[reports] completion check failed:", error);
    return;
  }
  if (!live()) return;
  const report = (answer as { items?: ReportListItem[] } | null)?.items?.find((item) => item.uuid === seen.reportUuid);
  const notice = report ? completion_notice(report, seen) : null;
  if (notice) await notify_user(notice.title, notice.body);
}

// Two rules about a project's reports that the research panel and the project
// chat both apply: which reports can be opened in the reader, and which keep
// the 6-second refresh going.
import type { ReportListItem } from "../native/records";

type ReportState = Pick<ReportListItem, "status"> &
  Partial<Pick<ReportListItem, "hasComparables" | "summaryStatus" | "indexState">>;

const OPENABLE_STATUSES = new Set(["complete", "failed", "finalizing"]);
const BUSY_STATUSES = new Set(["running", "finalizing"]);
const BUSY_SUMMARY_STATUSES = new Set(["running", "pending"]);

/** A report can be opened once it has something to read: done, failed, finalizing, or a running comparison. */
export function is_report_openable(report: ReportState): boolean {
  return OPENABLE_STATUSES.has(report.status) || (report.status === "running" && report.hasComparables === true);
}

/** Work is still going on this report: the run itself, or a finished report's summary or indexing. */
export function is_report_in_progress(report: ReportState): boolean {
  if (BUSY_STATUSES.has(report.status)) return true;
  if (report.status !== "complete") return false;
  return BUSY_SUMMARY_STATUSES.has(report.summaryStatus ?? "") || report.indexState === "indexing";
}

/** Whether any report of the list keeps work in progress. */
export function reports_in_progress(reports: Iterable<ReportState> | null | undefined): boolean {
  for (const report of reports ?? []) if (is_report_in_progress(report)) return true;
  return false;
}

import type { ReportListItem } from "../native/records";
import { is_report_openable } from "./report_rules";

/** What a recommended product under an answer offers, given its report. */
export type ProductState =
  | { kind: "open"; label: string; spinner: boolean; failed: boolean }
  | { kind: "in-progress"; label: "Queued" | "Running" }
  | { kind: "awaiting-review" }
  | { kind: "configure" };

const running_label = (report: ReportListItem) => (report.providerStatus === "queued" ? "Queued" : "Running");

// The state beside an openable product: the first row that applies.
const OPEN_STATES: { when: (r: ReportListItem) => boolean; label: (r: ReportListItem) => string; spinner: boolean }[] = [
  { when: (r) => r.status === "failed", label: () => "Failed", spinner: false },
  { when: (r) => r.status === "finalizing", label: () => "Finalizing", spinner: true },
  { when: (r) => r.status === "running", label: running_label, spinner: true },
  {
    when: (r) => r.status === "complete" && (r.summaryStatus === "running" || r.summaryStatus === "pending"),
    label: () => "Summarizing",
    spinner: true,
  },
  { when: (r) => r.status === "complete" && r.indexState === "indexing", label: () => "Indexing", spinner: true },
  { when: () => true, label: () => "View report", spinner: false },
];

export function product_state(report: ReportListItem | undefined): ProductState {
  if (report && is_report_openable(report)) {
    const row = OPEN_STATES.find((s) => s.when(report))!;
    return { kind: "open", label: row.label(report), spinner: row.spinner, failed: report.status === "failed" };
  }
  if (report?.status === "running") return { kind: "in-progress", label: running_label(report) };
  if (report?.status === "awaiting_selection") return { kind: "awaiting-review" };
  return { kind: "configure" };
}

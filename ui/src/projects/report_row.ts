// What a row of the research panel shows for a report and for each company of
// a comparison: the status cell, the tooltip, whether it can be exported, and
// whether its companies are still being worked on.
import type { ComparableResult, ReportListItem } from "../native/records";

/** A company of a comparison as the panel keeps it: always with its index and a name. */
export type Company = ComparableResult & { itemIndex: number; name: string };

export const as_company = (company: ComparableResult): Company => ({
  ...company,
  itemIndex: company.itemIndex ?? 0,
  name: company.name ?? "",
});

export type StatusAction = "review" | "retry_summary" | "retry_index";

export type StatusCell =
  | { kind: "working"; text: string; title?: string }
  | { kind: "failed" }
  | { kind: "action"; action: StatusAction; text: string; title?: string }
  | null;

type Row = Pick<ReportListItem, "status"> &
  Partial<Pick<ReportListItem, "providerStatus" | "summaryStatus" | "indexState" | "indexError" | "failureReason" | "name">>;

// The first rule that applies decides the cell.
const STATUS_RULES: { applies: (r: Row) => boolean; cell: (r: Row) => StatusCell }[] = [
  {
    applies: (r) => r.status === "running" && r.providerStatus === "queued",
    cell: () => ({
      kind: "working",
      text: "Queued",
      title: "Waiting for the research provider to start. It will pick up on its own.",
    }),
  },
  { applies: (r) => r.status === "running", cell: () => ({ kind: "working", text: "Running" }) },
  { applies: (r) => r.status === "failed", cell: () => ({ kind: "failed" }) },
  { applies: (r) => r.status === "finalizing", cell: () => ({ kind: "working", text: "Finalizing" }) },
  {
    applies: (r) => r.status === "awaiting_selection",
    cell: () => ({ kind: "action", action: "review", text: "Review comparables" }),
  },
  {
    applies: (r) => r.status === "complete" && (r.summaryStatus === "running" || r.summaryStatus === "pending"),
    cell: () => ({ kind: "working", text: "Summarizing" }),
  },
  {
    applies: (r) => r.status === "complete" && r.summaryStatus === "failed",
    cell: (r) => ({
      kind: "action",
      action: "retry_summary",
      text: "Retry summary",
      title: r.failureReason || "The summary could not be written.",
    }),
  },
  {
    applies: (r) => r.status === "complete" && r.indexState === "indexing",
    cell: () => ({
      kind: "working",
      text: "Indexing",
      title: "The report is ready to read. The chat can answer from it once indexing finishes.",
    }),
  },
  {
    applies: (r) => r.status === "complete" && r.indexState === "failed",
    cell: (r) => ({
      kind: "action",
      action: "retry_index",
      text: "Retry index",
      title: `Indexing failed: ${r.indexError || "no reason recorded"}`,
    }),
  },
];

export function status_cell(report: Row): StatusCell {
  const rule = STATUS_RULES.find((r) => r.applies(report));
  return rule ? rule.cell(report) : null;
}

export function row_tooltip(report: Row): string {
  if (report.status === "failed") return "This run failed — open it for the reason";
  if (report.status === "awaiting_selection") return "Review the comparable set before this continues";
  return report.name ?? "";
}

/** A finished and indexed report can be copied and downloaded, whatever its summary's state. */
export const is_exportable = (report: Row) => report.status === "complete" && report.indexState === "indexed";

const has_text = (value: unknown) => typeof value === "string" && value !== "";

export const is_company_openable = (company: ComparableResult) => company.status === "completed" && has_text(company.summary);

export type CompanyStatus = "failed" | "summarizing" | "running" | null;

export function company_status(company: ComparableResult): CompanyStatus {
  if (company.status === "failed") return "failed";
  if (is_company_openable(company)) return null;
  return company.status === "completed" ? "summarizing" : "running";
}

/** The expanded report or one of its companies is still being worked on. */
export function companies_in_progress(report: Row, companies: readonly ComparableResult[] | null | undefined): boolean {
  if (report.status === "running" || report.status === "finalizing") return true;
  return (companies ?? []).some((company) => company.status !== "failed" && !is_company_openable(company));
}

/** The key of a copy or download: the report's cuid, or for one company the cuid, ":" and its index. */
export const work_key = (cuid: string, itemIndex?: number) => (itemIndex === undefined ? cuid : `${cuid}:${itemIndex}`);

// The Markdown text of a report or of one company of a comparison, as the
// research panel copies and downloads it.
import type { ComparableResult, ReportDetail } from "../native/records";

const text_of = (value: unknown) => (typeof value === "string" ? value.trim() : "");

/** The audit's `document` when the audit is an object holding one. */
export function audit_document(audit: unknown): unknown {
  return audit !== null && typeof audit === "object" && "document" in audit ? (audit as { document: unknown }).document : undefined;
}

export function compose_report_markdown(name: string, summary: unknown, research: unknown, audit: unknown): string {
  const parts = [
    `# ${name}`,
    `## Summary\n\n${text_of(summary) || "_The summary has not been written yet._"}`,
    `## Research\n\n${text_of(research) || "_No research findings are attached._"}`,
  ];
  const checked = text_of(audit_document(audit));
  if (checked !== "") parts.push(`## Audit\n\n${checked}`);
  return parts.join("\n\n");
}

export const report_markdown = (report: ReportDetail | null) =>
  compose_report_markdown(report?.name ?? "", report?.markdown, report?.research, report?.audit);

export const comparable_markdown = (company: ComparableResult) =>
  compose_report_markdown(company.name ?? "", company.summary, company.research, company.audit);

import { describe, expect, it } from "vitest";
import type { ComparableResult } from "../native/records";
import { companies_in_progress, company_status, is_exportable, row_tooltip, status_cell } from "./report_row";

describe("status_cell", () => {
  it.each([
    [{ status: "running", providerStatus: "queued" }, { kind: "working", text: "Queued", title: "Waiting for the research provider to start. It will pick up on its own." }],
    [{ status: "running", providerStatus: "researching" }, { kind: "working", text: "Running" }],
    [{ status: "failed", summaryStatus: "failed", indexState: "failed" }, { kind: "failed" }],
    [{ status: "finalizing" }, { kind: "working", text: "Finalizing" }],
    [{ status: "awaiting_selection" }, { kind: "action", action: "review", text: "Review comparables" }],
    [{ status: "complete", summaryStatus: "pending", indexState: "failed" }, { kind: "working", text: "Summarizing" }],
    [{ status: "complete", summaryStatus: "running" }, { kind: "working", text: "Summarizing" }],
    [
      { status: "complete", summaryStatus: "failed", indexState: "failed", indexError: "x" },
      { kind: "action", action: "retry_summary", text: "Retry summary", title: "The summary could not be written." },
    ],
    [
      { status: "complete", summaryStatus: "failed", failureReason: "The model refused." },
      { kind: "action", action: "retry_summary", text: "Retry summary", title: "The model refused." },
    ],
    [
      { status: "complete", summaryStatus: "complete", indexState: "indexing" },
      { kind: "working", text: "Indexing", title: "The report is ready to read. The chat can answer from it once indexing finishes." },
    ],
    [
      { status: "complete", summaryStatus: "complete", indexState: "failed", indexError: "Too big." },
      { kind: "action", action: "retry_index", text: "Retry index", title: "Indexing failed: Too big." },
    ],
    [
      { status: "complete", summaryStatus: "complete", indexState: "failed", indexError: null },
      { kind: "action", action: "retry_index", text: "Retry index", title: "Indexing failed: no reason recorded" },
    ],
    [{ status: "complete", summaryStatus: "complete", indexState: "indexed" }, null],
  ])("%j shows %j", (report, cell) => {
    expect(status_cell(report)).toEqual(cell);
  });
});

describe("rows", () => {
  it.each([
    [{ status: "failed", name: "A" }, "This run failed — open it for the reason"],
    [{ status: "awaiting_selection", name: "A" }, "Review the comparable set before this continues"],
    [{ status: "running", name: "A" }, "A"],
  ])("%j has the tooltip %s", (report, tooltip) => {
    expect(row_tooltip(report)).toBe(tooltip);
  });

  it.each([
    [{ status: "complete", summaryStatus: "failed", indexState: "indexed" }, true],
    [{ status: "complete", indexState: "failed" }, false],
    [{ status: "finalizing", indexState: "indexed" }, false],
  ])("%j exports: %s", (report, exportable) => {
    expect(is_exportable(report)).toBe(exportable);
  });
});

describe("companies", () => {
  const company = (status: string, summary: string | null): ComparableResult => ({ itemIndex: 0, name: "C", status, summary });
  it.each([
    [company("failed", "S"), "failed"],
    [company("completed", ""), "summarizing"],
    [company("completed", null), "summarizing"],
    [company("completed", "S"), null],
    [company("researching", null), "running"],
  ])("%j shows %s", (c, status) => {
    expect(company_status(c)).toBe(status);
  });

  it.each([
    [{ status: "running" }, null, true],
    [{ status: "finalizing" }, [], true],
    [{ status: "complete" }, null, false],
    [{ status: "complete" }, [company("failed", null), company("completed", "S")], false],
    [{ status: "complete" }, [company("completed", "")], true],
  ])("%j with %j is in progress: %s", (report, companies, busy) => {
    expect(companies_in_progress(report, companies)).toBe(busy);
  });
});

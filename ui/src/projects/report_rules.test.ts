import { describe, expect, it } from "vitest";
import { is_report_in_progress, is_report_openable, reports_in_progress } from "./report_rules";

describe("report rules", () => {
  it.each([
    [{ status: "complete" }, true, false],
    [{ status: "failed" }, true, false],
    [{ status: "finalizing" }, true, true],
    [{ status: "running" }, false, true],
    [{ status: "running", hasComparables: false }, false, true],
    [{ status: "running", hasComparables: true }, true, true],
    [{ status: "awaiting_selection" }, false, false],
    [{ status: "complete", summaryStatus: "pending" }, true, true],
    [{ status: "complete", summaryStatus: "running" }, true, true],
    [{ status: "complete", summaryStatus: "failed", indexState: "failed" }, true, false],
    [{ status: "complete", summaryStatus: "complete", indexState: "indexing" }, true, true],
    [{ status: "complete", summaryStatus: "complete", indexState: "indexed" }, true, false],
    [{ status: "failed", summaryStatus: "pending", indexState: "indexing" }, true, false],
  ])("%j: openable %s, in progress %s", (report, openable, busy) => {
    expect(is_report_openable(report)).toBe(openable);
    expect(is_report_in_progress(report)).toBe(busy);
  });

  it("a list is in progress when any report is", () => {
    expect(reports_in_progress(null)).toBe(false);
    expect(reports_in_progress([])).toBe(false);
    expect(reports_in_progress([{ status: "awaiting_selection" }, { status: "failed" }])).toBe(false);
    expect(reports_in_progress([{ status: "complete" }, { status: "complete", indexState: "indexing" }])).toBe(true);
  });
});

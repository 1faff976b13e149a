import { describe, expect, it } from "vitest";
import { comparable_markdown, compose_report_markdown, report_markdown } from "./report_markdown";

describe("compose_report_markdown", () => {
  it("joins the parts with one blank line, trims each and ends without a newline", () => {
    expect(compose_report_markdown("Deep dive", "  Strong.\n", "\n## Notes\n\nCited. ", { document: " Checked.\n" })).toBe(
      "# Deep dive\n\n## Summary\n\nStrong.\n\n## Research\n\n## Notes\n\nCited.\n\n## Audit\n\nChecked.",
    );
  });

  it.each([
    ["no audit", undefined],
    ["an audit that failed", { error: "timed out" }],
    ["an audit without a document", { model: "m", research: "r" }],
    ["a blank document", { document: "   " }],
    ["a document that is not text", { document: 3 }],
    ["an audit that is text", "document"],
  ])("leaves the audit out for %s", (_, audit) => {
    expect(compose_report_markdown("X", null, undefined, audit)).toBe(
      "# X\n\n## Summary\n\n_The summary has not been written yet._\n\n## Research\n\n_No research findings are attached._",
    );
  });

  it("reads a report's summary from its markdown and a company's from its summary", () => {
    expect(report_markdown({ name: "R", markdown: "S", research: "F" })).toBe("# R\n\n## Summary\n\nS\n\n## Research\n\nF");
    expect(comparable_markdown({ itemIndex: 0, name: "C", summary: "S", research: "", audit: { document: "D" } })).toBe(
      "# C\n\n## Summary\n\nS\n\n## Research\n\n_No research findings are attached._\n\n## Audit\n\nD",
    );
  });
});

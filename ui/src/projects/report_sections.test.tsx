import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { EntityRecordSection } from "./EntityRecordSection";
import { AuditSection, report_audit } from "./AuditSection";
import type { EntityFacts } from "../native/records";

const context = { notable: { source: "report", label: "R", projectUuid: "p1" } };

const tables = () =>
  Array.from(document.querySelectorAll("table")).map((t) =>
    Array.from(t.querySelectorAll("tr")).map((tr) => Array.from(tr.children).map((c) => c.textContent).join(": ")),
  );
const headings = () => Array.from(document.querySelectorAll("h3, h4, h5")).map((h) => h.textContent);

describe("EntityRecordSection", () => {
  it.each([
    { facts: { available: false, fields: { a: "x" } } },
    { facts: { fields: { a: "x" } } },
    { facts: { available: true, fields: { logo_url: "u", tags: [], company_description: "d" }, sections: { s: { a: "x" } } } },
  ])("shows nothing for $facts", ({ facts }) => {
    const { container } = render(<EntityRecordSection facts={facts as EntityFacts} />);
    expect(container.innerHTML).toBe("");
  });

  it("shows the fields, the short description and the groups with their lists", () => {
    render(
      <EntityRecordSection
        facts={{
          available: true,
          fields: {
            hq_url: "https://h.example.test",
            tags: ["", null],
            company_description: "Long",
            company_description_short: "Short",
          },
          sections: {
            revenueModel: {
              gtmMotion: "Direct",
              empty: "",
              products: [{ type: "Winches", description: "Deck" }, null, { title: "Cranes" }, { type: "" }],
              nothing: [null],
            },
            notAGroup: "text",
            listGroup: ["a"],
            blankGroup: { a: null },
          },
        }}
      />,
    );
    expect(tables()).toEqual([["Hq URL: https://h.example.test", "Tags: "], ["GTM motion: Direct"]]);
    expect(headings()).toEqual(["Entity record", "Revenue model", "Products"]);
    expect(screen.getByText("Short")).toBeTruthy();
    expect(screen.queryByText("Long")).toBeNull();
    expect(screen.getByText("External record · not independently verified")).toBeTruthy();
    const items = Array.from(document.querySelectorAll("li")).map((li) => li.textContent);
    expect(items).toEqual(["WinchesDeck", "Cranes"]);
  });

  it("without sections, the business model is the one group", () => {
    render(<EntityRecordSection facts={{ available: true, fields: { a: 1 }, businessModel: { pricing: "Per seat" } }} />);
    expect(headings()).toEqual(["Entity record", "Business model"]);
  });
});

describe("AuditSection", () => {
  it.each([
    { status: "failed", text: "The audit did not complete. The report above is unaffected." },
    { status: "running", text: "Checking now." },
    { status: "pending", text: "The audit runs after the report and has not finished yet." },
    { status: null, text: "The audit runs after the report and has not finished yet." },
  ])("without an audit, $status shows $text", ({ status, text }) => {
    render(<AuditSection audit={null} status={status} context={context} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("shows the model, the checked report and the missing research check", () => {
    render(<AuditSection audit={{ model: "m-2", document: "Checked well." }} status="complete" context={context} />);
    expect(screen.getByText("Checked independently by m-2. Neither model wrote the report.")).toBeTruthy();
    expect(headings()).toEqual(["The report against its research", "The research against its cited sources"]);
    expect(screen.getByText("Checked well.")).toBeTruthy();
    expect(
      screen.getByText("This run captured no source excerpts, so the research could not be checked against them."),
    ).toBeTruthy();
  });

  it.each([
    { value: { document: "D" }, kept: true },
    { value: { document: "D", error: "x" }, kept: false },
    { value: { document: "  " }, kept: false },
    { value: "D", kept: false },
    { value: null, kept: false },
  ])("an audit $value is shown: $kept", ({ value, kept }) => {
    expect(report_audit(value) !== null).toBe(kept);
  });
});

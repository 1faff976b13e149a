import { describe, expect, it } from "vitest";
import { field_label, field_placeholder, single_line_fields, strip_optional_prefix } from "./run_fields";

describe("strip_optional_prefix", () => {
  it.each([
    ["Optional: the ticker", "The ticker"],
    ["optional. see notes", "See notes"],
    ["OPTIONAL,  x", "X"],
    ["Optional the ticker", "The ticker"],
    ["Optionally, the ticker", "Optionally, the ticker"],
    ["Optional", "Optional"],
    ["Optional:", "Optional:"],
    ["Optional:   ", "Optional:   "],
    ["The ticker, optional", "The ticker, optional"],
    ["", ""],
  ])("%j reads %j", (description, shown) => {
    expect(strip_optional_prefix(description)).toBe(shown);
  });
});

describe("field_label", () => {
  it.each([
    ["business", "Company"],
    ["domain", "Website"],
    ["subject", "What to research"],
    ["focus", "Focus"],
    ["holdings", "Holdings"],
    ["registrationNumber", "Registration Number"],
    ["home_country", "Home country"],
    ["businessName", "Business Name"],
    ["cik", "Cik"],
    ["URLs", "URLs"],
  ])("%s reads %s", (name, label) => {
    expect(field_label(name)).toBe(label);
  });
});

describe("field presentation", () => {
  it("gives examples for the known fields only", () => {
    expect(field_placeholder("focus")).toBe("e.g. what I'm trying to decide, or what changed after a specific event");
    expect(field_placeholder("holdings").startsWith("One per line, e.g.\n")).toBe(true);
    expect(field_placeholder("holdings").split("\n")).toHaveLength(3);
    expect(field_placeholder("business")).toMatch(/“.+”/);
    expect(field_placeholder("ticker")).toBe("");
  });

  it("edits identifiers on one line and prose in a text area", () => {
    expect(single_line_fields.has("registrationNumber")).toBe(true);
    expect(single_line_fields.has("focus")).toBe(false);
    expect(single_line_fields.has("holdings")).toBe(false);
  });
});

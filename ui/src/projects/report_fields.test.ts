import { describe, expect, it } from "vitest";
import { datafeed_label, entity_field_label, entity_value_text } from "./report_fields";

describe("entity_value_text", () => {
  it.each([
    { value: undefined, text: null },
    { value: null, text: null },
    { value: "", text: null },
    { value: "Oslo", text: "Oslo" },
    { value: 0, text: "0" },
    { value: 2140.5, text: "2140.5" },
    { value: true, text: "Yes" },
    { value: false, text: "No" },
    { value: [], text: null },
    { value: ["a", "", null, 3, { label: "b" }], text: "a, 3, b" },
    // A list of empty items is an empty text, not no text: its row stays.
    { value: ["", null], text: "" },
    { value: { label: "L", name: "N" }, text: "L" },
    { value: { label: 5, name: "N" }, text: "N" },
    { value: { label: "" }, text: "" },
    { value: { other: "x" }, text: null },
  ])("$value → $text", ({ value, text }) => {
    expect(entity_value_text(value)).toBe(text);
  });
});

describe("entity_field_label", () => {
  it.each([
    ["company_name", "Company name"],
    ["ceoName", "CEO name"],
    ["hq_url", "Hq URL"],
    ["is_public", "Is public"],
    ["b2bRevenue", "B2B revenue"],
    ["employeeCount2023", "Employee count2023"],
    ["revenue2023Total", "Revenue2023 total"],
    ["  __double__space  ", "Double space"],
    ["Legal name", "Legal name"],
    ["skus", "SKUS"],
    ["", ""],
  ])("%s → %s", (key, label) => {
    expect(entity_field_label(key)).toBe(label);
  });
});

describe("datafeed_label", () => {
  it.each([
    { facts: { provider: "Registry Co", source: "National business register" }, label: "National business register" },
    { facts: { source: "Crunch data feed" }, label: "Crunch" },
    { facts: { provider: null, source: "Crunch data feed" }, label: "Crunch" },
    { facts: { provider: "Registry Co" }, label: null },
    { facts: null, label: null },
  ])("$facts → $label", ({ facts, label }) => {
    expect(datafeed_label({ entityFacts: facts })).toBe(label);
  });
});

import { describe, expect, it } from "vitest";
import type { CatalogueProduct } from "../native/records";
import { format_catalogue_price, matches_filter, project_status_label, stage_display_name } from "./catalogue";

describe("format_catalogue_price", () => {
  it.each([
    [150000, "$1500"],
    [1250, "$12.50"],
    [5, "$0.05"],
    [4900, "$49"],
    [0, "$0"],
    [null, "—"],
  ])("%s cents shows %s", (cents, shown) => {
    expect(format_catalogue_price(cents)).toBe(shown);
  });
});

describe("project_status_label", () => {
  it.each([
    ["completed", "Already run"],
    ["running", "Running now"],
    ["failed", "On this project — failed"],
    ["intended", "On this project"],
    ["", null],
    [undefined, null],
  ])("%s reads %s", (status, label) => {
    expect(project_status_label(status)).toBe(label);
  });
});

describe("stage_display_name", () => {
  it.each([
    ["Peer comparison", "Peer comparison"],
    ["Peer comparison  synthesis", "synthesis"],
    ["Peer comparisons", "s"],
    ["Candidate search", "Candidate search"],
  ])("%s shows %s", (stage, shown) => {
    expect(stage_display_name(stage, "Peer comparison")).toBe(shown);
  });
});

describe("the catalogue filter", () => {
  const product: CatalogueProduct = {
    cuid: "c",
    sku: "peer-comparison",
    name: "Peer comparison",
    description: "Builds a set of comparable companies.",
    stages: ["Candidate search", { name: "Your review", type: "gate" }],
  };
  it.each([
    ["", true],
    ["   ", true],
    ["PEER", true],
    ["  comparable ", true],
    ["your REVIEW", true],
    ["candidate", true],
    ["audit", false],
  ])("%j matches: %s", (filter, shown) => {
    expect(matches_filter(product, filter)).toBe(shown);
  });
});

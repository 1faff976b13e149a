import { describe, expect, it } from "vitest";
import type { ProjectEntity, ProjectVectorStore } from "../native/records";
import { project_status_label } from "./catalogue";
import { listing_label, search_index_label } from "./project_labels";
import { field_label, field_placeholder } from "./run_fields";

// Values the service sends that name a property every object inherits.
describe.each([
  { value: "constructor", spelled: "Constructor" },
  { value: "toString", spelled: "To String" },
  { value: "__proto__", spelled: "  proto  " },
])("a service value of $value", ({ value, spelled }) => {
  it.each([
    ["listing_label", () => listing_label({ listing: { status: value } } as ProjectEntity), "Not established"],
    ["search_index_label", () => search_index_label({ status: value } as ProjectVectorStore), "Queued"],
    ["project_status_label", () => project_status_label(value), "On this project"],
    ["field_placeholder", () => field_placeholder(value), ""],
    ["field_label", () => field_label(value), spelled],
  ])("%s reads as for an unknown value", (_name, read, fallback) => {
    expect(read()).toBe(fallback);
  });
});

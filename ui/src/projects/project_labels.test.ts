import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { added_date, date_run, listing_label, order_by_created, search_index_label } from "./project_labels";

describe("listing_label", () => {
  it.each([
    ["no entity", undefined, "Not established"],
    ["public with exchange", { listing: { status: "public", exchangeMic: "XNYS" } }, "Publicly listed on XNYS"],
    ["public, empty exchange", { listing: { status: "public", exchangeMic: "" } }, "Publicly listed"],
    ["public beats filer flag", { isPublicFiler: false, listing: { status: "public" } }, "Publicly listed"],
    ["subsidiary", { listing: { status: "subsidiary" } }, "A subsidiary of another company"],
    ["private", { isPublicFiler: true, listing: { status: "private" } }, "Privately held"],
    ["unknown status, public filer", { isPublicFiler: true, listing: { status: "delisted" } }, "Publicly listed"],
    ["no listing, private filer", { isPublicFiler: false }, "Privately held"],
    ["nothing known", {}, "Not established"],
  ])("%s", (_name, entity, expected) => {
    expect(listing_label(entity)).toBe(expected);
  });
});

describe("search_index_label", () => {
  it.each([
    [undefined, null],
    [{ status: "ready", desiredState: "absent" }, "Being removed"],
    [{ status: "ready" }, "Ready"],
    [{ status: "creating" }, "Building"],
    [{ status: "error" }, "Failed — will retry"],
    [{ status: "pending" }, "Queued"],
    [{}, "Queued"],
  ])("%j reads %j", (store, expected) => {
    expect(search_index_label(store)).toBe(expected);
  });
});

describe("order_by_created", () => {
  it("puts the greatest text first by code units, missing last, equal ones in their order", () => {
    const projects = [
      { name: "none" },
      { name: "mid", createdAt: "2026-02-01T00:00:00Z" },
      { name: "new", createdAt: "2026-12-01T00:00:00Z" },
      { name: "lower", createdAt: "2026-02-01t00:00:00z" },
      { name: "mid2", createdAt: "2026-02-01T00:00:00Z" },
      { name: "old", createdAt: "2025-01-01T00:00:00Z" },
    ];
    // Lower-case letters sort above upper-case ones by code unit.
    expect(order_by_created(projects).map((p) => p.name)).toEqual(["new", "lower", "mid", "mid2", "old", "none"]);
  });
});

describe("dates in the local zone", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "Asia/Tokyo";
  });
  afterAll(() => {
    process.env.TZ = zone;
  });
  const at = "2026-03-04T23:30:00-05:00"; // March 5, 13:30 in Tokyo
  it.each([
    [added_date, null, "—"],
    [added_date, "not a date", "—"],
    [date_run, "", "—"],
    [date_run, undefined, "—"],
  ])("%o of %j", (format, text, expected) => {
    expect(format(text)).toBe(expected);
  });

  it("reads the day and time in the local zone", () => {
    expect(added_date(at)).toMatch(/Mar 5, 2026/);
    expect(date_run(at)).toMatch(/March 5, 2026.*1:30/);
  });
});

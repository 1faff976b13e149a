import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  clear_report_cache,
  forget_cached_report,
  read_cached_report,
  read_cached_report_list,
  read_report_index,
  save_cached_report,
  save_cached_report_list,
} from "./report_cache";
import type { ReportDetail } from "../native/records";
import { fail_storage } from "../test/failing_storage";

/** A finished report whose stored JSON text is exactly `units` UTF-16 code units long. */
function report_of(uuid: string, units: number, extra: Partial<ReportDetail> = {}): ReportDetail {
  const base: ReportDetail = { uuid, status: "complete", auditStatus: "complete", markdown: "", ...extra };
  const padding = units - JSON.stringify(base).length;
  if (padding < 0) throw new Error("report too small for its fields");
  return { ...base, markdown: "x".repeat(padding) };
}

const index = () => read_report_index().map((e) => [e.key.replace("vaxel.report.", ""), e.bytes, e.readAt]);
const stored_keys = () => Object.keys(localStorage).sort();

function save_at(time: number, report: ReportDetail) {
  vi.setSystemTime(time);
  save_cached_report(report);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1000);
});
afterEach(() => vi.useRealTimers());

describe("what is saved", () => {
  it.each([
    { report: { uuid: "a", status: "complete", auditStatus: "complete" }, saved: true },
    { report: { uuid: "a", status: "complete", auditStatus: "failed" }, saved: true },
    { report: { uuid: "a", status: "complete" }, saved: true },
    { report: { uuid: "a", status: "complete", auditStatus: "running" }, saved: false },
    { report: { uuid: "a", status: "complete", auditStatus: "pending" }, saved: false },
    { report: { uuid: "a", status: "running", auditStatus: "complete" }, saved: false },
    { report: { uuid: "a", status: "failed" }, saved: false },
    { report: { uuid: "a", status: "awaiting_selection" }, saved: false },
    { report: { uuid: "", status: "complete" }, saved: false },
    { report: { status: "complete" }, saved: false },
    { report: null, saved: false },
  ])("$report → saved: $saved", ({ report, saved }) => {
    save_cached_report(report as ReportDetail | null);
    expect(read_cached_report("a") !== null).toBe(saved);
    expect(read_report_index().length).toBe(saved ? 1 : 0);
  });

  it("stores the report as JSON with its length in code units and the time", () => {
    const report = { uuid: "é1", status: "complete", name: "Café 🚢" };
    save_cached_report(report);
    const text = localStorage.getItem("vaxel.report.é1")!;
    expect(JSON.parse(text)).toEqual(report);
    // "é" is one unit, the ship two: not the UTF-8 byte count.
    expect(read_report_index()).toEqual([{ key: "vaxel.report.é1", bytes: text.length, readAt: 1000 }]);
    expect(text.length).toBe(50);
    expect(new TextEncoder().encode(text).length).toBe(54);
  });

  it("re-saving replaces the entry and restamps it, moving it to the end", () => {
    save_at(1, report_of("a", 100));
    save_at(2, report_of("b", 100));
    save_at(3, report_of("a", 150));
    expect(index()).toEqual([
      ["b", 100, 2],
      ["a", 150, 3],
    ]);
  });
});

describe("eviction", () => {
  it("evicts the least recently read until the total fits", () => {
    save_at(1, report_of("r1", 900_000));
    save_at(2, report_of("r2", 900_000));
    save_at(3, report_of("r3", 900_000));
    save_at(4, report_of("r4", 500_000));
    expect(index()).toEqual([
      ["r3", 900_000, 3],
      ["r4", 500_000, 4],
    ]);
    expect(stored_keys()).toEqual(["vaxel.report.index", "vaxel.report.r3", "vaxel.report.r4"]);
  });

  it("a read counts as use", () => {
    save_at(1, report_of("r1", 900_000));
    save_at(2, report_of("r2", 900_000));
    vi.setSystemTime(3);
    expect(read_cached_report("r1")?.uuid).toBe("r1");
    // Restamped in place, not re-sorted.
    expect(index()).toEqual([
      ["r1", 900_000, 3],
      ["r2", 900_000, 2],
    ]);
    save_at(4, report_of("r3", 900_000));
    expect(index().map(([uuid]) => uuid)).toEqual(["r1", "r3"]);
  });

  it.each([
    { second: 1_000_000, kept: ["r1", "r2"] },
    { second: 1_000_001, kept: ["r2"] },
  ])("a total of $second + 1,000,000 keeps $kept", ({ second, kept }) => {
    save_at(1, report_of("r1", 1_000_000));
    save_at(2, report_of("r2", second));
    expect(index().map(([uuid]) => uuid)).toEqual(kept);
  });

  it("a report larger than the bound is kept alone", () => {
    save_at(1, report_of("r1", 100));
    save_at(2, report_of("r2", 100));
    save_at(3, report_of("big", 2_500_000));
    expect(index()).toEqual([["big", 2_500_000, 3]]);
    expect(read_cached_report("big")).not.toBeNull();
  });

  it("after the clock went back, the report being saved is kept and an older one goes", () => {
    save_at(5000, report_of("r1", 1_500_000));
    save_at(1000, report_of("r2", 1_000_000));
    expect(index()).toEqual([["r2", 1_000_000, 1000]]);
    expect(stored_keys()).toEqual(["vaxel.report.index", "vaxel.report.r2"]);
  });

  it("a save with a malformed index first clears every report text", () => {
    localStorage.setItem("vaxel.report.orphan", "{}");
    localStorage.setItem("vaxel.reports.p1", "[]");
    localStorage.setItem("vaxel.report.index", JSON.stringify([{ key: "vaxel.report.orphan", bytes: "many", readAt: 1 }]));
    save_cached_report(report_of("r1", 100));
    expect(stored_keys()).toEqual(["vaxel.report.index", "vaxel.report.r1", "vaxel.reports.p1"]);
    expect(index()).toEqual([["r1", 100, 1000]]);
  });
});

describe("storage failures", () => {
  const seed = () => {
    save_at(1, report_of("old", 100));
    localStorage.setItem("vaxel.reports.p1", "[]");
    localStorage.setItem("vaxel.theme", "dark");
  };

  it("a refused report text clears the report cache and keeps the lists", () => {
    seed();
    fail_storage("setItem", (key) => key === "vaxel.report.new");
    save_at(2, report_of("new", 100));
    expect(stored_keys()).toEqual(["vaxel.reports.p1", "vaxel.theme"]);
  });

  it("a refused index leaves no text behind", () => {
    seed();
    fail_storage("setItem", (key) => key === "vaxel.report.index");
    save_at(2, report_of("new", 100));
    expect(stored_keys()).toEqual(["vaxel.reports.p1", "vaxel.theme"]);
  });

  it("a refused report list clears the report cache", () => {
    seed();
    fail_storage("setItem", (key) => key.startsWith("vaxel.reports."));
    save_cached_report_list("p2", []);
    expect(stored_keys()).toEqual(["vaxel.reports.p1", "vaxel.theme"]);
  });

  it("a removal that fails stops clearing without throwing", () => {
    seed();
    fail_storage("removeItem", () => true);
    expect(() => clear_report_cache()).not.toThrow();
    expect(() => forget_cached_report("old")).not.toThrow();
  });

  it.each([
    { text: "not json", why: "unparsable" },
    { text: '{"key":"x"}', why: "not a list" },
  ])("an index that is $why reads as empty", ({ text }) => {
    localStorage.setItem("vaxel.report.index", text);
    expect(read_report_index()).toEqual([]);
  });

  it("an unparsable cached text reads as not cached and keeps its entry", () => {
    save_at(1, report_of("a", 100));
    localStorage.setItem("vaxel.report.a", "{broken");
    expect(read_cached_report("a")).toBeNull();
    expect(index().map(([uuid]) => uuid)).toEqual(["a"]);
  });
});

describe("reading, forgetting and clearing", () => {
  it.each([[[null, { name: "Nordvik" }]], [[1, "x", { name: "Nordvik" }]]])("a cached report's compared companies %j keep their objects", (comparables) => {
    localStorage.setItem("vaxel.report.r", JSON.stringify({ uuid: "r", comparables }));
    expect(read_cached_report("r")?.comparables).toEqual([{ name: "Nordvik" }]);
  });

  it("a text without an index entry is still read and not indexed", () => {
    save_at(1, report_of("a", 100));
    localStorage.setItem("vaxel.report.orphan", JSON.stringify({ uuid: "orphan" }));
    const before = localStorage.getItem("vaxel.report.index");
    expect(read_cached_report("orphan")).toEqual({ uuid: "orphan" });
    expect(localStorage.getItem("vaxel.report.index")).toBe(before);
  });

  it("forgetting removes the text and the entry only", () => {
    save_at(1, report_of("a", 100));
    save_at(2, report_of("b", 100));
    forget_cached_report("a");
    expect(read_cached_report("a")).toBeNull();
    expect(index().map(([uuid]) => uuid)).toEqual(["b"]);
  });

  it("clearing removes indexed and stray report texts, never the lists or other keys", () => {
    save_at(1, report_of("a", 100));
    localStorage.setItem("vaxel.report.stray", "{}");
    localStorage.setItem("vaxel.reports.p1", JSON.stringify([{ uuid: "a" }]));
    localStorage.setItem("vaxel.theme", "dark");
    clear_report_cache();
    expect(stored_keys()).toEqual(["vaxel.reports.p1", "vaxel.theme"]);
    expect(read_cached_report_list("p1")).toEqual([{ uuid: "a" }]);
  });

  it.each([
    { stored: undefined, read: null },
    { stored: "oops", read: null },
    { stored: "null", read: null },
    { stored: '{"uuid":"a"}', read: null },
    { stored: '"a"', read: null },
    { stored: "[]", read: [] },
  ])("a report list stored as $stored reads as $read", ({ stored, read }) => {
    if (stored !== undefined) localStorage.setItem("vaxel.reports.p1", stored);
    expect(read_cached_report_list("p1")).toEqual(read);
  });
});

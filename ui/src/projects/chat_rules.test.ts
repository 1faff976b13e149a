import { describe, expect, it } from "vitest";
import { pin_time_zone } from "../test/time_zone";
import type { ProjectProduct, ReportListItem } from "../native/records";
import { group_citations } from "./group_citations";
import { format_turn_time } from "./format_turn_time";
import { choose_empty_state, retrieval_line } from "./chat_empty_state";
import { product_state } from "./product_state";
import { reports_by_sku } from "./use_project_research";

describe("group_citations", () => {
  const annual = { documentCuid: "doc_1", title: "Annual report" };
  it.each([
    {
      name: "one passage cited twice and another from the same document make one chip of 2",
      citations: [
        { ...annual, citedText: "Revenue grew." },
        { ...annual, citedText: "Revenue grew." },
        { ...annual, citedText: "Margins fell." },
      ],
      groups: [{ documentCuid: "doc_1", title: "Annual report", passages: ["Revenue grew.", "Margins fell."] }],
    },
    {
      name: "without a document, sources are told apart by title",
      citations: [
        { title: "Registry extract", citedText: "Rotterdam." },
        { documentCuid: null, title: "Registry extract", citedText: "N.V." },
        { title: "Press release", citedText: "Q1." },
      ],
      groups: [
        { documentCuid: null, title: "Registry extract", passages: ["Rotterdam.", "N.V."] },
        { documentCuid: null, title: "Press release", passages: ["Q1."] },
      ],
    },
    {
      name: "a document and a title-only source of the same title stay apart, in first-seen order",
      citations: [
        { title: "Annual report", citedText: "a" },
        { ...annual, citedText: "b" },
      ],
      groups: [
        { documentCuid: null, title: "Annual report", passages: ["a"] },
        { documentCuid: "doc_1", title: "Annual report", passages: ["b"] },
      ],
    },
    {
      name: "a citation whose passage is null or missing keeps its source and adds no passage",
      citations: [
        { ...annual, citedText: null },
        { title: "Press release" },
        { ...annual, citedText: "Margins fell." },
      ],
      groups: [
        { documentCuid: "doc_1", title: "Annual report", passages: ["Margins fell."] },
        { documentCuid: null, title: "Press release", passages: [] },
      ],
    },
    { name: "no citations, no groups", citations: [], groups: [] },
  ])("$name", ({ citations, groups }) => {
    expect(group_citations(citations)).toEqual(groups);
  });
});

describe("format_turn_time in a pinned time zone", () => {
  pin_time_zone("Europe/Berlin");
  const plain = (text: string | null) => text && text.replace(/\s/g, " ");
  // 17 December 2026, 09:30 in Berlin.
  const now = new Date("2026-12-17T08:30:00Z");
  it.each([
    { createdAt: "2026-12-17T07:05:00Z", shown: "8:05 AM", why: "today" },
    { createdAt: "2026-12-16T13:45:00Z", shown: "Dec 16 at 2:45 PM", why: "yesterday" },
    { createdAt: "2026-12-16T23:30:00Z", shown: "12:30 AM", why: "yesterday in UTC, already today here" },
    { createdAt: "2026-12-17T23:10:00Z", shown: "Dec 18 at 12:10 AM", why: "today in UTC, already tomorrow here" },
    { createdAt: "not a date", shown: null, why: "unparsable" },
    { createdAt: null, shown: null, why: "absent" },
  ])("$why: $shown", ({ createdAt, shown }) => {
    expect(plain(format_turn_time(createdAt, now))).toBe(shown);
  });
});

describe("the line while an answer has no text", () => {
  it.each([
    { retrieval: null, line: "Digging through Halvorsen Marine's material…" },
    { retrieval: 0, line: "Nothing on file for that — working out what to say…" },
    { retrieval: 1, line: "Found 1 passage — writing it up…" },
    { retrieval: 5, line: "Found 5 passages — writing it up…" },
  ])("retrieval $retrieval", ({ retrieval, line }) => {
    expect(retrieval_line("Halvorsen Marine", retrieval)).toBe(line);
  });
});

describe("the empty chat's state", () => {
  const product = (cuid: string, status: string): ProjectProduct => ({ cuid, sku: cuid, name: cuid, status });
  it.each([
    { name: "no products", products: [], started: false, state: { kind: "start", runnable: [] } },
    {
      name: "one failed product can run again",
      products: [product("a", "failed")],
      started: false,
      state: { kind: "start", runnable: [product("a", "failed")] },
    },
    { name: "after a start", products: [product("a", "intended")], started: true, state: { kind: "running" } },
    {
      name: "a running product wins over completed ones",
      products: [product("a", "completed"), product("b", "running")],
      started: false,
      state: { kind: "running" },
    },
    { name: "one completed", products: [product("a", "completed")], started: false, state: { kind: "finished", completed: 1 } },
    {
      name: "three completed beside an intended one",
      products: [product("a", "completed"), product("b", "completed"), product("c", "intended"), product("d", "completed")],
      started: false,
      state: { kind: "finished", completed: 3 },
    },
  ])("$name", ({ products, started, state }) => {
    expect(choose_empty_state(products, started)).toEqual(state);
  });
});

describe("a recommended product's state", () => {
  const report = (fields: Partial<ReportListItem>): ReportListItem => ({
    cuid: "r",
    uuid: "r",
    sku: "deep-dive",
    name: "Deep dive",
    status: "complete",
    summaryStatus: "written",
    indexState: "indexed",
    providerStatus: "done",
    hasComparables: false,
    ...fields,
  });
  it.each([
    { name: "no report", report: undefined, state: { kind: "configure" } },
    { name: "awaiting selection", report: report({ status: "awaiting_selection" }), state: { kind: "awaiting-review" } },
    { name: "running, queued", report: report({ status: "running", providerStatus: "queued" }), state: { kind: "in-progress", label: "Queued" } },
    { name: "running", report: report({ status: "running" }), state: { kind: "in-progress", label: "Running" } },
    {
      name: "running with comparables opens",
      report: report({ status: "running", hasComparables: true }),
      state: { kind: "open", label: "Running", spinner: true, failed: false },
    },
    {
      name: "queued with comparables opens",
      report: report({ status: "running", hasComparables: true, providerStatus: "queued" }),
      state: { kind: "open", label: "Queued", spinner: true, failed: false },
    },
    { name: "failed", report: report({ status: "failed" }), state: { kind: "open", label: "Failed", spinner: false, failed: true } },
    { name: "finalizing", report: report({ status: "finalizing" }), state: { kind: "open", label: "Finalizing", spinner: true, failed: false } },
    {
      name: "summary pending",
      report: report({ summaryStatus: "pending", indexState: "indexing" }),
      state: { kind: "open", label: "Summarizing", spinner: true, failed: false },
    },
    { name: "indexing", report: report({ indexState: "indexing" }), state: { kind: "open", label: "Indexing", spinner: true, failed: false } },
    { name: "complete", report: report({}), state: { kind: "open", label: "View report", spinner: false, failed: false } },
  ])("$name", ({ report, state }) => {
    expect(product_state(report)).toEqual(state);
  });

  it("of two reports of one sku the later one in the list decides", () => {
    const reports = reports_by_sku([report({ cuid: "old", status: "failed" }), report({ cuid: "new", status: "running" })]);
    expect(reports.get("deep-dive")?.cuid).toBe("new");
    expect(product_state(reports.get("deep-dive"))).toEqual({ kind: "in-progress", label: "Running" });
  });
});

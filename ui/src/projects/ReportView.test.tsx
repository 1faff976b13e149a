import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { ComparableReportView, ReportView } from "./ReportView";
import { read_cached_report, save_cached_report } from "./report_cache";
import { render_markdown } from "../markdown/render_markdown";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import type { ReportDetail } from "../native/records";

vi.mock("../markdown/render_markdown", async (original) => {
  const real = await original<typeof import("../markdown/render_markdown")>();
  return { ...real, render_markdown: vi.fn(real.render_markdown) };
});

const GONE = "This report is no longer available. It may have been deleted or replaced by a newer run.";
const NOT_LOADED = "That report could not be loaded.";
const MISSING_TEXT = '/v1/projects/report returned 404 Not Found: {"error":"NOT_FOUND","message":"report not found"}';
const GONE_TEXT = '/v1/projects/report returned 410 Gone: {"error":"GONE"}';

function finished(extra: Partial<ReportDetail> = {}): ReportDetail {
  return {
    uuid: "r1",
    name: "Company deep dive",
    status: "complete",
    auditStatus: "complete",
    markdown: "## Summary\n\nServices carry the margin [1 • National business register](https://register.example.test/).",
    research: "Research body",
    entityFacts: { available: true, provider: "Registry", source: "National business register", fields: { ceo_name: "Ada" } },
    comparables: [],
    ...extra,
  };
}

async function settle(native: FakeNative, reply: unknown, ok = true) {
  await act(async () => {
    if (ok) native.answer("project_report", reply);
    else native.fail("project_report", reply);
    await flush();
  });
}

const tick = (ms: number) =>
  act(async () => {
    vi.advanceTimersByTime(ms);
    await flush();
  });

function open_report(props: Partial<Parameters<typeof ReportView>[0]> = {}) {
  const native = install_fake_native();
  const handlers = { onBack: vi.fn(), onOpenComparable: vi.fn() };
  const view = render(<ReportView projectUuid="p1" reportUuid="r1" {...handlers} {...props} />);
  return { native, ...handlers, view };
}

describe("ReportView loading", () => {
  it("shows the cached copy at once and asks the service", async () => {
    save_cached_report(finished({ name: "From cache" }));
    const { native } = open_report();
    expect(screen.getByText("From cache")).toBeTruthy();
    expect(native.calls).toEqual([{ name: "project_report", args: { projectUuid: "p1", reportUuid: "r1" } }]);
    await settle(native, finished({ name: "From service" }));
    expect(screen.getByText("From service")).toBeTruthy();
    expect(read_cached_report("r1")?.name).toBe("From service");
  });

  it.each([
    { text: "request failed: connection refused", cached: true, shows: null, text_shown: false },
    { text: "request failed: connection refused", cached: false, shows: NOT_LOADED, text_shown: true },
    { text: GONE_TEXT, cached: true, shows: null, text_shown: false },
    { text: GONE_TEXT, cached: false, shows: GONE, text_shown: false },
    { text: MISSING_TEXT, cached: true, shows: GONE, text_shown: false },
    { text: "keychain: Platform secure storage failure: Windows ERROR_NOT_FOUND", cached: true, shows: null, text_shown: false },
  ])("a failure $text with a cached copy: $cached → $shows", async ({ text, cached, shows, text_shown }) => {
    if (cached) save_cached_report(finished({ name: "Cached" }));
    const { native, onBack } = open_report();
    await settle(native, text, false);
    if (shows === null) {
      expect(screen.getByText("Cached")).toBeTruthy();
      expect(screen.queryByRole("button", { name: "Back to chat", hidden: false })).toBeTruthy();
      expect(screen.queryByText(NOT_LOADED)).toBeNull();
      expect(screen.queryByText(GONE)).toBeNull();
    } else {
      expect(screen.getByText(shows)).toBeTruthy();
      expect(!!screen.queryByText(text)).toBe(text_shown);
      const backs = screen.getAllByRole("button", { name: "Back to chat" });
      fireEvent.click(backs[backs.length - 1]);
      expect(onBack).toHaveBeenCalled();
    }
    // Only the service saying the report is not there forgets it.
    expect(read_cached_report("r1") !== null).toBe(cached && text !== MISSING_TEXT);
  });

  it("an empty answer keeps the cached copy, and with nothing shown keeps Loading… until a later visit reads again", async () => {
    save_cached_report(finished({ name: "From cache" }));
    const { native, view } = open_report();
    await settle(native, null);
    expect(screen.getByText("From cache")).toBeTruthy();
    view.rerender(<ReportView projectUuid="p1" reportUuid="r2" onBack={() => {}} onOpenComparable={() => {}} />);
    await settle(native, null);
    expect(screen.getByText("Loading…")).toBeTruthy();
    view.rerender(<ReportView projectUuid="p1" reportUuid="r1" onBack={() => {}} onOpenComparable={() => {}} />);
    expect(native.pending("project_report")).toBe(1);
  });

  it("a late answer for the previous report is dropped", async () => {
    const { native, view } = open_report();
    view.rerender(<ReportView projectUuid="p1" reportUuid="r2" onBack={() => {}} onOpenComparable={() => {}} />);
    await settle(native, finished({ name: "Old report" }));
    expect(screen.queryByText("Old report")).toBeNull();
    expect(read_cached_report("r1")).toBeNull();
    await settle(native, finished({ uuid: "r2", name: "New report" }));
    expect(screen.getByText("New report")).toBeTruthy();
  });

  it("an answer after closing is dropped and writes nothing", async () => {
    const { native, view } = open_report();
    view.unmount();
    await settle(native, finished());
    expect(read_cached_report("r1")).toBeNull();
  });
});

describe("ReportView polling", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("re-reads every 6 s while running and every 8 s while audited, and caches no poll answer", async () => {
    const { native } = open_report();
    const busy = finished({ status: "running", auditStatus: "pending", markdown: null });
    await settle(native, busy);
    const at: number[] = [];
    for (let t = 1; t <= 17; t++) {
      await tick(1000);
      while (native.pending("project_report") > 0) {
        at.push(t);
        await settle(native, busy);
      }
    }
    expect(at).toEqual([6, 8, 12, 16]);
    expect(read_cached_report("r1")).toBeNull();
  });

  it("stops once the report is done, and a failed poll changes nothing", async () => {
    const { native } = open_report();
    await settle(native, finished({ status: "running", name: "Busy" }));
    await tick(6000);
    await settle(native, "request failed", false);
    expect(screen.getByText("Busy")).toBeTruthy();
    await tick(6000);
    await settle(native, finished({ name: "Done" }));
    await tick(30_000);
    expect(native.pending("project_report")).toBe(0);
    expect(screen.getByText("Done")).toBeTruthy();
  });
});

describe("ReportView content", () => {
  it.each([
    { report: { status: "awaiting_selection" }, texts: ["Waiting on your selection.", "This run is paused until the comparable set is confirmed — look for it in the Research list."] },
    { report: { status: "failed", failureReason: "No filed accounts." }, texts: ["This run did not finish.", "No filed accounts."] },
    { report: { markdown: "  " }, texts: ["The article is still being written."] },
    {
      report: { markdown: null, comparables: [{ name: "Nordvik", status: "running" }] },
      texts: ["Each company below is being researched. The comprehensive report appears here once every comparison is in.", "Companies compared", "Running"],
    },
  ])("$report shows $texts", async ({ report, texts }) => {
    const { native } = open_report();
    await settle(native, finished(report as Partial<ReportDetail>));
    for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
    const tabs = screen.queryAllByRole("tab").map((t) => t.textContent);
    expect(tabs).toEqual(report.status ? [] : ["Summary", "Research", "Audit"]);
  });

  it("renders each text once however often it arrives", async () => {
    vi.useFakeTimers();
    const { native } = open_report();
    const busy = finished({ auditStatus: "running" });
    await settle(native, busy);
    const calls = vi.mocked(render_markdown).mock.calls.length;
    await tick(8000);
    await settle(native, { ...busy });
    expect(vi.mocked(render_markdown).mock.calls.length).toBe(calls);
    vi.useRealTimers();
  });

  it("the summary's company-database citation opens the Research tab with the record", async () => {
    const { native } = open_report();
    await settle(
      native,
      finished({
        entityFacts: {
          available: true,
          provider: "Registry",
          source: "National business register",
          fields: { ceo_name: "Ada Berg", is_public: true, tags: [], logo_url: "https://logo.example.test/a.png" },
        },
      }),
    );
    fireEvent.click(document.querySelector('a[data-citation]')!);
    expect(native.pending("link_preview")).toBe(0);
    fireEvent.click(screen.getByRole("button", { name: "Show the entity record" }));
    const rows = Array.from(document.querySelectorAll('[data-slot="entity-record"] tr')).map((tr) =>
      Array.from(tr.children).map((c) => c.textContent),
    );
    expect(rows).toEqual([
      ["CEO name", "Ada Berg"],
      ["Is public", "Yes"],
    ]);
    expect(screen.getByText("Research body")).toBeTruthy();
  });

  it("an opened company goes to the workspace; a company still summarizing cannot be opened", async () => {
    const { native, onOpenComparable } = open_report();
    await settle(
      native,
      finished({
        comparables: [
          { name: "Nordvik", status: "completed", summary: "Close rival." },
          { name: "Brannfjell", status: "completed", summary: "" },
          { name: "Tideway", status: "failed" },
        ],
      }),
    );
    fireEvent.click(screen.getByTitle("Open Nordvik"));
    expect(onOpenComparable).toHaveBeenCalledWith("Nordvik");
    expect(screen.getByTitle("Brannfjell").textContent).toContain("Summarizing");
    expect(screen.getByTitle("Tideway").textContent).toContain("Failed");
  });
});

function open_company(companyName: string) {
  const native = install_fake_native();
  const view = render(<ComparableReportView projectUuid="p1" reportUuid="r1" companyName={companyName} onBack={() => {}} />);
  return { native, view };
}

describe("ComparableReportView", () => {
  const comparison = (status: string, extra: Partial<ReportDetail> = {}) =>
    finished({
      status,
      name: "Peer comparison",
      comparables: [{ name: "Nordvik", status: "completed", summary: "Nordvik summary", research: "Nordvik research", auditStatus: "complete" }],
      ...extra,
    });

  it.each([
    { status: "complete", company: "Kestrel", texts: ["Kestrel is not part of this comparison."], tabs: 0 },
    { status: "running", company: "Kestrel", texts: ["Still being written."], tabs: 0 },
    { status: "complete", company: "Nordvik", texts: ["Nordvik summary"], tabs: 3 },
  ])("$company in a $status report shows $texts", async ({ status, company, texts, tabs }) => {
    const { native } = open_company(company);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle(native, comparison(status));
    for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryAllByRole("tab")).toHaveLength(tabs);
    expect(screen.getByRole("button", { name: "Peer comparison" })).toBeTruthy();
  });

  it("a failed company is explained", async () => {
    const { native } = open_company("Nordvik");
    await settle(native, comparison("complete", { comparables: [{ name: "Nordvik", status: "failed" }] }));
    expect(
      screen.getByText("Research on Nordvik did not complete. The comprehensive report does not include it."),
    ).toBeTruthy();
  });

  it("a missing report says so without showing the text, and a cached copy is neither forgotten nor replaced", async () => {
    const first = open_company("Nordvik");
    await settle(first.native, MISSING_TEXT, false);
    expect(screen.getByText(GONE)).toBeTruthy();
    expect(screen.queryByText(MISSING_TEXT)).toBeNull();
    expect(screen.getAllByRole("button", { name: "Back" })).toHaveLength(2);
    first.view.unmount();

    save_cached_report(comparison("complete"));
    const second = open_company("Nordvik");
    await settle(second.native, MISSING_TEXT, false);
    expect(screen.getByText("Nordvik summary")).toBeTruthy();
    expect(read_cached_report("r1")).not.toBeNull();
  });

  it("polls every 6 s while the company is audited, caching what is finished", async () => {
    vi.useFakeTimers();
    const { native } = open_company("Nordvik");
    const auditing = comparison("complete", { comparables: [{ name: "Nordvik", status: "completed", auditStatus: "running" }] });
    await settle(native, auditing);
    await tick(6000);
    expect(native.pending("project_report")).toBe(1);
    await settle(native, comparison("complete"));
    expect(read_cached_report("r1")?.comparables?.[0].auditStatus).toBe("complete");
    await tick(12_000);
    expect(native.pending("project_report")).toBe(0);
    vi.useRealTimers();
  });

  it("opens every company on its Summary", async () => {
    const { native, view } = open_company("Nordvik");
    await settle(native, comparison("complete"));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Research" }));
    expect(screen.getByText("Nordvik research")).toBeTruthy();
    view.rerender(<ComparableReportView projectUuid="p1" reportUuid="r1" companyName="Nordvik " onBack={() => {}} />);
    view.rerender(<ComparableReportView projectUuid="p1" reportUuid="r1" companyName="Nordvik" onBack={() => {}} />);
    await settle(native, comparison("complete"));
    expect(screen.getByRole("tab", { name: "Summary" }).getAttribute("data-state")).toBe("active");
  });
});

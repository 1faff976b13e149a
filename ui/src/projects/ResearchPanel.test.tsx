import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { OVERAGE_NEEDED_EVENT } from "../billing/billing_events";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { report_item } from "../test/records";
import { send_research_started, send_run_requested } from "../kit/page_events";
import { read_cached_report_list, save_cached_report_list } from "./report_cache";
import { ResearchPanel, type ResearchPanelProps } from "./ResearchPanel";
import { ErrorBoundary } from "../kit/ErrorBoundary";

const P = "p-1";

const report = report_item;

let fake: FakeNative;
beforeEach(() => {
  vi.useFakeTimers();
  fake = install_fake_native();
});
afterEach(() => {
  vi.useRealTimers();
});

const panel_props = (overrides: Partial<ResearchPanelProps> = {}): ResearchPanelProps => ({
  projectUuid: P,
  projectName: "Halvorsen Marine",
  projectSubjectKind: "company",
  openReportUuid: null,
  onReportGone: vi.fn(),
  onOpenReport: vi.fn(),
  onOpenComparable: vi.fn(),
  ...overrides,
});

function mount(overrides: Partial<ResearchPanelProps> = {}) {
  const props = panel_props(overrides);
  const view = render(<ResearchPanel {...props} />);
  return { props, rerender: (next: Partial<ResearchPanelProps>) => view.rerender(<ResearchPanel {...props} {...next} />) };
}

async function settle(fn: () => void = () => {}) {
  await act(async () => {
    fn();
    await flush();
  });
}

const answer = (name: string, value: unknown) => settle(() => fake.answer(name, value));
const fail = (name: string, error: unknown) => settle(() => fake.fail(name, error));
const tick = (ms: number) => settle(() => vi.advanceTimersByTime(ms));
const row = (name: string) => screen.getByText(name).closest('[data-slot="report-row"]') as HTMLElement;
const reloads = () => fake.names().filter((n) => n === "project_reports").length;

describe("ResearchPanel list", () => {
  it("shows the cached rows before the service answers, then the service's, cached in turn", async () => {
    save_cached_report_list(P, [report("a")]);
    mount();
    expect(screen.getByText("Report a")).toBeTruthy();
    expect(fake.calls[0]).toEqual({ name: "project_reports", args: { projectUuid: P } });
    await answer("project_reports", { items: [report("b")] });
    expect(screen.queryByText("Report a")).toBeNull();
    expect(read_cached_report_list(P)?.map((r) => r.cuid)).toEqual(["b"]);
  });

  it("without a cached list shows Loading… until the answer, and keeps it under a failure", async () => {
    mount();
    expect(screen.getByText("Loading…")).toBeTruthy();
    await fail("project_reports", "request failed: offline");
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle(() => send_research_started(P));
    await answer("project_reports", { items: [] });
    expect(screen.queryByText("request failed: offline")).toBeNull();
    expect(screen.getByText("Agent findings collect here, each cited back to a source.")).toBeTruthy();
  });

  it("reloads every 6 seconds while work is in progress, and stops when it ends", async () => {
    mount();
    await answer("project_reports", { items: [report("a", { indexState: "indexing" }), report("b", { status: "awaiting_selection" })] });
    await tick(6000);
    expect(reloads()).toBe(2);
    await answer("project_reports", { items: [report("a", { indexState: "indexing" })] });
    await tick(6000);
    expect(reloads()).toBe(3);
    await answer("project_reports", { items: [report("a"), report("b", { status: "awaiting_selection" })] });
    await tick(18000);
    expect(reloads()).toBe(3);
  });

  it("applies only a reply newer than the last applied: a slow older one never overwrites or errs over it", async () => {
    mount();
    await settle(() => send_research_started(P));
    await settle(() => send_research_started("another project"));
    expect(fake.pending("project_reports")).toBe(2);
    await settle(() => fake.answer_latest("project_reports", { items: [report("fresh")] }));
    await answer("project_reports", { items: [report("stale")] });
    expect(screen.getByText("Report fresh")).toBeTruthy();
    expect(screen.queryByText("Report stale")).toBeNull();
    expect(read_cached_report_list(P)?.map((r) => r.cuid)).toEqual(["fresh"]);

    await settle(() => send_research_started(P));
    await settle(() => send_research_started(P));
    await settle(() => fake.answer_latest("project_reports", { items: [report("fresh")] }));
    await fail("project_reports", "late failure");
    expect(screen.queryByText("late failure")).toBeNull();
  });

  it("does not show a reply for the project shown before", async () => {
    const { rerender } = mount();
    save_cached_report_list("p-2", [report("two")]);
    rerender({ projectUuid: "p-2" });
    expect(screen.getByText("Report two")).toBeTruthy();
    await answer("project_reports", { items: [report("one")] });
    expect(screen.queryByText("Report one")).toBeNull();
    expect(read_cached_report_list(P)).toBeNull();
  });
});


describe("ResearchPanel odd items", () => {
  it.each(ODD_LISTS)("the project's products given $odd still mark the catalogue", async ({ list, kept }) => {
    mount();
    await answer("project_reports", { items: [] });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await answer("project_products", { products: list({ cuid: "pp", sku: "deep", status: "completed" }) });
    await answer("catalogue_list", {
      products: [{ cuid: "deep", sku: "deep", name: "Company deep dive", type: "research", orderable: true, fromCents: 4900 }],
    });
    expect(screen.getByText("Company deep dive", { selector: "button" })).toBeTruthy();
    expect(screen.queryByText("Already run") !== null).toBe(kept);
  });

  const ODD = [null, 7, "x", [report("nested")]];

  it("leaves out list items that are not objects, in the answer and in the cache it keeps", async () => {
    mount();
    await answer("project_reports", { items: [...ODD, report("a")] });
    expect(screen.getByText("Report a")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(read_cached_report_list(P)?.map((r) => r.cuid)).toEqual(["a"]);
  });

  it.each([
    { name: "a cached list of odd items", cached: JSON.stringify(ODD) },
    { name: "a cached list with one null", cached: JSON.stringify([null, report("old")]) },
  ])("$name still lets the panel read the service", async ({ cached }) => {
    localStorage.setItem(`vaxel.reports.${P}`, cached);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <ErrorBoundary>
        <ResearchPanel {...panel_props()} />
      </ErrorBoundary>,
    );
    expect(screen.queryByRole("alert")).toBeNull();
    expect(reloads()).toBe(1);
    await answer("project_reports", { items: [report("a")] });
    expect(screen.getByText("Report a")).toBeTruthy();
  });
});

describe("ResearchPanel rows", () => {
  const HALVORSEN = [
    report("deep"),
    report("mgmt", { summaryStatus: "failed", indexState: "failed" }),
    report("forensic", { status: "failed", failureReason: "No accounts." }),
    report("peers", { hasComparables: true, indexState: "failed", indexError: "Too big." }),
    report("gate", { status: "awaiting_selection", summaryStatus: "pending", indexState: "indexing" }),
    report("run", { status: "running", providerStatus: "queued", summaryStatus: "pending", indexState: "indexing" }),
  ];

  it("opens openable rows, reviews a set at its gate, and does nothing for a plain running report", async () => {
    const { props } = mount();
    await answer("project_reports", { items: HALVORSEN });
    expect(within(row("Report mgmt")).getByRole("button", { name: "Retry summary" })).toBeTruthy();
    expect(within(row("Report mgmt")).queryByRole("button", { name: "Retry index" })).toBeNull();
    expect(within(row("Report forensic")).getByText("Failed")).toBeTruthy();
    expect(row("Report forensic").title).toBe("This run failed — open it for the reason");
    expect(within(row("Report peers")).getByRole("button", { name: "Retry index" }).title).toBe("Indexing failed: Too big.");
    expect(within(row("Report run")).getByText("Queued")).toBeTruthy();
    expect(within(row("Report deep")).getByRole("button", { name: "Copy raw markdown" })).toBeTruthy();
    expect(within(row("Report mgmt")).queryByRole("button", { name: "Copy raw markdown" })).toBeNull();
    expect(within(row("Report peers")).queryByRole("button", { name: "Remove Report peers" })).toBeNull();
    expect(within(row("Report deep")).getByRole("button", { name: "Remove Report deep" })).toBeTruthy();

    fireEvent.click(row("Report forensic"));
    fireEvent.click(row("Report run"));
    expect(props.onOpenReport).toHaveBeenCalledExactlyOnceWith(HALVORSEN[2]);
    fireEvent.click(within(row("Report deep")).getByRole("button", { name: 'What "Report deep" was asked to establish' }));
    await settle();
    expect(screen.getByText("No description was captured for this run.")).toBeTruthy();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    fireEvent.click(within(row("Report deep")).getByRole("button", { name: "Remove Report deep" }));
    expect(props.onOpenReport).toHaveBeenCalledOnce();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));

    fireEvent.click(row("Report gate"));
    await settle();
    expect(fake.calls.at(-1)).toEqual({ name: "project_run_gate", args: { projectUuid: P, reportUuid: "u-gate" } });
  });

  it("retries a summary, marking the row summarizing until the next reload, without clearing the error line", async () => {
    mount();
    await answer("project_reports", { items: [report("mgmt", { summaryStatus: "failed" })] });
    await settle(() => send_research_started(P));
    await fail("project_reports", "request failed: offline");
    fireEvent.click(screen.getByRole("button", { name: "Retry summary" }));
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    const retry = row("Report mgmt").querySelector('button[title="The summary could not be written."]') as HTMLButtonElement;
    expect(retry.disabled).toBe(true);
    await answer("project_report_summary_retry", null);
    expect(within(row("Report mgmt")).getByText("Summarizing")).toBeTruthy();
    expect(read_cached_report_list(P)?.[0].summaryStatus).toBe("failed");
    await tick(6000);
    expect(fake.pending("project_reports")).toBe(1);
  });
  it("keeps a row's retry busy until its own answer, though another row's answers first", async () => {
    mount();
    await answer("project_reports", { items: [report("a", { summaryStatus: "failed" }), report("b", { summaryStatus: "failed" })] });
    const retry = (name: string) => within(row(name)).getByTitle("The summary could not be written.") as HTMLButtonElement;
    fireEvent.click(retry("Report a"));
    fireEvent.click(retry("Report b"));
    await answer("project_report_summary_retry", null);
    expect(retry("Report b").disabled).toBe(true);
    fireEvent.click(retry("Report b"));
    expect(fake.pending("project_report_summary_retry")).toBe(1);
  });
});

describe("ResearchPanel and the open report", () => {
  it("waits for the service's own list before calling a report gone that the cache lacks", async () => {
    save_cached_report_list(P, [report("a")]);
    const { props } = mount({ openReportUuid: "u-new" });
    expect(props.onReportGone).not.toHaveBeenCalled();
    await fail("project_reports", "request failed: offline");
    expect(props.onReportGone).not.toHaveBeenCalled();
    await settle(() => send_research_started(P));
    await answer("project_reports", { items: [report("a"), report("new")] });
    expect(props.onReportGone).not.toHaveBeenCalled();
    await settle(() => send_research_started(P));
    await answer("project_reports", { items: [report("a")] });
    expect(props.onReportGone).toHaveBeenCalledOnce();
  });

  it("calls a removed open report gone once its row has left, and a failed removal names it", async () => {
    save_cached_report_list(P, [report("a"), report("b")]);
    const { props } = mount({ openReportUuid: "u-a" });
    fireEvent.click(within(row("Report b")).getByRole("button", { name: "Remove Report b" }));
    expect(screen.getByText("Report b will be removed from this project, along with everything the chat learned from it. This cannot be undone.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove research" }));
    await fail("project_report_remove", "/v1/projects/report/remove returned 404 Not Found: {}");
    expect(screen.getByText("Could not remove Report b: /v1/projects/report/remove returned 404 Not Found: {}")).toBeTruthy();

    fireEvent.click(within(row("Report a")).getByRole("button", { name: "Remove Report a" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove research" }));
    expect(screen.queryByText(/Could not remove/)).toBeNull();
    expect(props.onReportGone).not.toHaveBeenCalled();
    await answer("project_report_remove", null);
    expect(screen.queryByText("Report a")).toBeNull();
    expect(props.onReportGone).toHaveBeenCalledOnce();
    expect(read_cached_report_list(P)?.map((r) => r.cuid)).toEqual(["a", "b"]);
  });
});

describe("ResearchPanel companies", () => {
  const company = (itemIndex: number, status: string, summary: string | null) => ({
    itemIndex,
    name: `Company ${itemIndex}`,
    status,
    summary,
    research: "R",
    audit: null,
  });

  it("reads a comparison's companies once on expanding, and again every 6 seconds while they are worked on", async () => {
    const peers = report("peers", { hasComparables: true });
    const { props } = mount();
    await answer("project_reports", { items: [peers] });
    fireEvent.click(screen.getByRole("button", { name: "Show the comparable set" }));
    expect(screen.getByText("Loading…")).toBeTruthy();
    await answer("project_report", { comparables: [company(0, "completed", "S"), company(1, "completed", ""), company(2, "failed", null)] });
    expect(screen.getByText("Summarizing")).toBeTruthy();
    expect(screen.getByText("Failed")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Company 1" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Company 0" }));
    expect(props.onOpenComparable).toHaveBeenCalledExactlyOnceWith(peers, "Company 0");
    expect(props.onOpenReport).not.toHaveBeenCalled();

    await tick(6000);
    expect(fake.pending("project_report")).toBe(1);
    await answer("project_report", { comparables: [company(0, "completed", "S"), company(1, "completed", "S")] });
    await tick(12000);
    expect(fake.pending("project_report")).toBe(0);

    fireEvent.click(screen.getByRole("button", { name: "Collapse the comparable set" }));
    fireEvent.click(screen.getByRole("button", { name: "Show the comparable set" }));
    expect(fake.names().filter((n) => n === "project_report")).toHaveLength(2);
  });

  it("a failed read shows nothing to show, and expanding again does not retry", async () => {
    mount();
    await answer("project_reports", { items: [report("peers", { hasComparables: true })] });
    fireEvent.click(screen.getByRole("button", { name: "Show the comparable set" }));
    await fail("project_report", "boom");
    expect(screen.getByText("Nothing to show yet.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Collapse the comparable set" }));
    fireEvent.click(screen.getByRole("button", { name: "Show the comparable set" }));
    expect(fake.pending("project_report")).toBe(0);
  });

  it("removes a company after confirming", async () => {
    mount();
    await answer("project_reports", { items: [report("peers", { hasComparables: true })] });
    fireEvent.click(screen.getByRole("button", { name: "Show the comparable set" }));
    await answer("project_report", { comparables: [company(0, "completed", "S"), company(4, "completed", "S")] });
    fireEvent.click(screen.getByRole("button", { name: "Remove Company 4" }));
    expect(screen.getByText("Company 4 will be removed from Report peers. The rest of the comparison is unaffected. This cannot be undone.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove comparable" }));
    expect(fake.calls.at(-1)?.args).toEqual({ projectUuid: P, reportUuid: "u-peers", itemIndex: 4 });
    await answer("project_report_comparable_remove", null);
    expect(screen.queryByText("Company 4")).toBeNull();
    expect(screen.getByText("Company 0")).toBeTruthy();
  });
});

describe("ResearchPanel copies and downloads", () => {
  let written: string[];
  beforeEach(() => {
    written = [];
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: async (text: string) => void written.push(text) },
      configurable: true,
    });
  });
  afterEach(() => {
    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
  });

  it("copies a report after reading it, and a company without any request", async () => {
    mount();
    await answer("project_reports", { items: [report("peers", { hasComparables: true })] });
    fireEvent.click(within(row("Report peers")).getByRole("button", { name: "Copy raw markdown" }));
    expect((within(row("Report peers")).getByRole("button", { name: "Copy raw markdown" }) as HTMLButtonElement).disabled).toBe(true);
    await answer("project_report", { name: "Peer comparison", markdown: "S", research: "R", comparables: [] });
    expect(written).toEqual(["# Peer comparison\n\n## Summary\n\nS\n\n## Research\n\nR"]);

    fireEvent.click(screen.getByRole("button", { name: "Show the comparable set" }));
    await answer("project_report", {
      comparables: [{ itemIndex: 0, name: "Nordvik", status: "completed", summary: "N", research: "", audit: null }],
    });
    const calls = fake.calls.length;
    const company_row = screen.getByRole("button", { name: "Nordvik" }).closest("li") as HTMLElement;
    fireEvent.click(within(company_row).getByRole("button", { name: "Copy raw markdown" }));
    await settle();
    expect(fake.calls).toHaveLength(calls);
    expect(written[1]).toBe("# Nordvik\n\n## Summary\n\nN\n\n## Research\n\n_No research findings are attached._");
  });

  it("shows where a download was saved, and nothing after a cancelled save", async () => {
    mount();
    await answer("project_reports", { items: [report("a", { name: "Deep: dive?" })] });
    const download = async (item: string) => {
      fireEvent.keyDown(within(row("Deep: dive?")).getByRole("button", { name: "Download as…" }), { key: "Enter" });
      await settle();
      fireEvent.click(screen.getByRole("menuitem", { name: item }));
    };
    await download("Download PDF");
    expect(fake.calls.at(-1)).toEqual({
      name: "project_report_export",
      args: { projectUuid: P, reportUuid: "u-a", format: "pdf", itemIndex: null },
    });
    await answer("project_report_export", "/home/ana/Reports/Deep dive.pdf");
    expect(screen.getByText("Saved to Reports/Deep dive.pdf")).toBeTruthy();

    await download("Download MD");
    expect(screen.queryByText(/Saved to/)).toBeNull();
    await answer("project_report", { name: "Deep: dive?", markdown: "S", research: "R" });
    expect(fake.calls.at(-1)?.args).toEqual({
      content: "# Deep: dive?\n\n## Summary\n\nS\n\n## Research\n\nR",
      fileName: "Deep  dive.md",
    });
    await answer("artifact_download_markdown", null);
    expect(screen.queryByText(/Saved to/)).toBeNull();
  });
});

describe("ResearchPanel starting research", () => {
  const GATED = { fields: [], orderable: true, blockedReason: null, hasSelectionGate: true };

  it("opens the run dialog for a run requested for this project only, with its focus", async () => {
    mount();
    await answer("project_reports", { items: [] });
    await settle(() => send_run_requested({ projectUuid: "other", sku: "x", name: "X", focus: null }));
    expect(fake.pending("project_run_preflight")).toBe(0);
    await settle(() => send_run_requested({ projectUuid: P, sku: "market-map", name: "Market map", focus: "Germany" }));
    expect(fake.calls.at(-1)).toEqual({ name: "project_run_preflight", args: { projectUuid: P, sku: "market-map" } });
    await answer("project_run_preflight", { fields: [{ name: "focus", resolved: false, required: false }], orderable: true });
    expect(screen.getByText("Run Market map?")).toBeTruthy();
    expect((screen.getByLabelText("Focus (optional)") as HTMLTextAreaElement).value).toBe("Germany");
  });

  it("a set ready after the run dialog closed opens the review under the product's name", async () => {
    const heard: string[] = [];
    const on_started = (event: Event) => heard.push((event as CustomEvent<string>).detail);
    window.addEventListener("project:research-started", on_started);
    mount();
    await answer("project_reports", { items: [] });
    await settle(() => send_run_requested({ projectUuid: P, sku: "peer-comparison", name: "Peer comparison", focus: null }));
    await answer("project_run_preflight", GATED);
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await answer("project_product_add", {});
    await answer("project_run", { ok: true, products: [{ sku: "peer-comparison", status: "running", reportUuid: "r-9" }] });
    expect(heard).toEqual([P]);
    fireEvent.click(screen.getByRole("button", { name: "Close — I'll check back" }));
    await settle();
    expect(screen.queryByText("Building the comparable set…")).toBeNull();
    const list = { items: [report("g", { uuid: "r-9", status: "awaiting_selection" })] };
    // The panel reloads twice after a start (its own reload, then the event it also hears); the watch reads last.
    expect(fake.pending("project_reports")).toBe(3);
    await settle(() => fake.answer_latest("project_reports", list));
    expect(fake.calls.at(-1)).toEqual({ name: "project_run_gate", args: { projectUuid: P, reportUuid: "r-9" } });
    expect(
      screen.getByText(
        "Peer comparison will research each company kept below — uncheck anything that does not belong. Nothing is billed yet; that happens after the next step.",
      ),
    ).toBeTruthy();
    window.removeEventListener("project:research-started", on_started);
  });

  it("a short wallet on a run from the catalogue sends one overage request and adds no row", async () => {
    const overage: number[] = [];
    const on_overage = (event: Event) => overage.push((event as CustomEvent<number>).detail);
    window.addEventListener(OVERAGE_NEEDED_EVENT, on_overage);
    mount();
    await answer("project_reports", { items: [] });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await answer("project_products", { products: [{ cuid: "pp", sku: "deep", status: "completed" }] });
    await answer("catalogue_list", {
      products: [{ cuid: "deep", sku: "deep", name: "Company deep dive", type: "research", orderable: true, fromCents: 4900 }],
    });
    expect(screen.getByText("Already run")).toBeTruthy();
    fireEvent.click(screen.getByText("Company deep dive", { selector: "button" }));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await answer("project_run_preflight", { fields: [], orderable: true, hasSelectionGate: false });
    fireEvent.click(screen.getByRole("button", { name: "Run Agent" }));
    await answer("project_product_add", {});
    await answer("project_run", { ok: false, agentsShort: 1, products: [] });
    expect(overage).toEqual([1]);
    expect(screen.queryByText("Run Company deep dive?")).toBeNull();
    expect(fake.pending("project_reports")).toBe(0);
    window.removeEventListener(OVERAGE_NEEDED_EVENT, on_overage);
  });
});

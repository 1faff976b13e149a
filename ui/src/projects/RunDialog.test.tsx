import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { OVERAGE_NEEDED_EVENT } from "../billing/billing_events";
import { run_starts } from "./starts_in_flight";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { RunDialog, type RunDialogProps } from "./RunDialog";

const PROJECT = "p-1";

const field = (name: string, extra: Record<string, unknown> = {}) => ({
  name,
  resolved: false,
  value: null,
  required: false,
  description: null,
  ...extra,
});

const PLAIN = {
  fields: [
    field("business", { resolved: true, value: "Halvorsen Marine", required: true, description: "The company" }),
    field("domain", { required: true, description: "The company's web domain" }),
    field("focus", { description: "Optional: what the report should establish" }),
  ],
  orderable: true,
  blockedReason: null,
  hasSelectionGate: false,
};

const PLAIN_FOCUS = { ...PLAIN, fields: [field("focus")] };

const GATED = { fields: [field("focus")], orderable: true, blockedReason: null, hasSelectionGate: true };

let fake: FakeNative;
let overage: number[];
const on_overage = (event: Event) => overage.push((event as CustomEvent<number>).detail);

beforeEach(() => {
  // A start the fake never answered would otherwise show in the next test's dialog.
  run_starts.clear();
  vi.useFakeTimers();
  fake = install_fake_native();
  overage = [];
  window.addEventListener(OVERAGE_NEEDED_EVENT, on_overage);
});
afterEach(() => {
  window.removeEventListener(OVERAGE_NEEDED_EVENT, on_overage);
  vi.useRealTimers();
});

function props(overrides: Partial<RunDialogProps> = {}): RunDialogProps {
  return {
    projectUuid: PROJECT,
    projectName: "Halvorsen Marine",
    projectSubjectKind: "company",
    sku: "company-deep-dive",
    productName: "Company deep dive",
    onOpenChange: vi.fn(),
    onStarted: vi.fn(),
    onGateReady: vi.fn(),
    ...overrides,
  };
}

async function answer(name: string, value: unknown) {
  await act(async () => {
    fake.answer(name, value);
    await flush();
  });
}

async function fail(name: string, error: unknown) {
  await act(async () => {
    fake.fail(name, error);
    await flush();
  });
}

async function open_with(preflight: unknown, overrides: Partial<RunDialogProps> = {}) {
  const p = props(overrides);
  const view = render(<RunDialog {...p} />);
  await answer("project_run_preflight", preflight);
  return { p, rerender: (next: Partial<RunDialogProps>) => view.rerender(<RunDialog {...p} {...next} />) };
}

const start_button = () => screen.getByRole("button", { name: /^(Run Agent|Continue|Starting…)$/ }) as HTMLButtonElement;

async function start_and_answer_run(reply: unknown) {
  fireEvent.click(start_button());
  await answer("project_product_add", {});
  await answer("project_run", reply);
}

describe("RunDialog fields", () => {
  it("keeps each label of what the run will use on one line and lets a long value wrap", async () => {
    const long_name = "Halvorsen Marine Engineering and Offshore Maintenance Services Holding ASA".repeat(3);
    const business = { ...PLAIN.fields[0], value: long_name };
    await open_with({ ...PLAIN, fields: [business, field("domain", { resolved: true, value: "halvorsen.example" })] });
    const rows = screen.getAllByRole("row");
    expect(rows.map((row) => row.querySelector("th")!.textContent)).toEqual(["Company", "Website"]);
    for (const row of rows) {
      expect(row.querySelector("th")!.className.split(" ")).toContain("whitespace-nowrap");
      expect(row.querySelector("td")!.className.split(" ")).toContain("[overflow-wrap:anywhere]");
    }
  });

  it("shows what the run will use and asks for the rest, optional fields marked and their descriptions cleaned", async () => {
    await open_with(PLAIN);
    expect(screen.getByText("What it will use")).toBeTruthy();
    expect(screen.getByText("Halvorsen Marine", { selector: "td" })).toBeTruthy();
    expect(screen.getByLabelText("Website")).toBeTruthy();
    expect(screen.getByLabelText("Focus (optional)").tagName).toBe("TEXTAREA");
    expect(screen.getByText("What the report should establish")).toBeTruthy();
    expect(screen.getByText("Needed to start")).toBeTruthy();
    expect(start_button().disabled).toBe(true);

    fireEvent.change(screen.getByLabelText("Website"), { target: { value: "   " } });
    expect(start_button().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Website"), { target: { value: "halvorsen-marine.example" } });
    expect(start_button().disabled).toBe(false);
    expect(screen.queryByText("Needed to start")).toBeNull();
  });

  it("a product whose only input is optional can start at once", async () => {
    await open_with({ ...PLAIN, fields: [field("focus")] });
    expect(start_button().disabled).toBe(false);
    expect(start_button().textContent).toBe("Run Agent");
  });

  it("shows why a product cannot run", async () => {
    await open_with({ ...PLAIN, orderable: false, blockedReason: "Only for public filers." });
    expect(screen.getByText("Only for public filers.")).toBeTruthy();
    expect(start_button().disabled).toBe(true);
  });

  it("warns when the project is not about a company", async () => {
    await open_with({ ...PLAIN, fields: [field("business", { required: true })] }, { projectSubjectKind: "market" });
    expect(screen.getByText("This project isn't attached to a company — type one in to compare against.")).toBeTruthy();
  });

  it.each([
    { given: undefined, shown: "From intake" },
    { given: { focus: "Mine" }, shown: "Mine" },
  ])("a resolved focus is offered only when none was given ($given)", async ({ given, shown }) => {
    await open_with(
      { ...PLAIN, fields: [field("focus", { resolved: true, value: "From intake" })] },
      { initialAnswers: given },
    );
    expect((screen.getByLabelText("Focus (optional)") as HTMLTextAreaElement).value).toBe(shown);
    expect(screen.queryByText("What it will use")).toBeNull();
  });

  it("sends the non-blank answers as typed, names outside the product's fields included", async () => {
    await open_with(
      { ...PLAIN, fields: [field("focus"), field("ticker")] },
      { initialAnswers: { focus: "  margins  ", extra: "kept" } },
    );
    fireEvent.change(screen.getByLabelText("Ticker (optional)"), { target: { value: "   " } });
    fireEvent.click(start_button());
    await flush();
    expect(fake.calls.find((c) => c.name === "project_product_add")?.args).toEqual({
      projectUuid: PROJECT,
      sku: "company-deep-dive",
      prefill: { focus: "  margins  ", extra: "kept" },
    });
  });

  it("starts afresh for a new product or project only, not for new initial answers", async () => {
    const { rerender } = await open_with({ ...PLAIN, fields: [field("focus")] }, { initialAnswers: { focus: "a" } });
    fireEvent.change(screen.getByLabelText("Focus (optional)"), { target: { value: "typed" } });
    rerender({ initialAnswers: { focus: "a" } });
    expect((screen.getByLabelText("Focus (optional)") as HTMLTextAreaElement).value).toBe("typed");
    expect(fake.names().filter((n) => n === "project_run_preflight")).toHaveLength(1);

    rerender({ sku: "market-map", initialAnswers: { focus: "b" } });
    expect(fake.pending("project_run_preflight")).toBe(1);
    expect(screen.getByText("Checking what this needs…")).toBeTruthy();
    await answer("project_run_preflight", { ...PLAIN, fields: [field("focus")] });
    expect((screen.getByLabelText("Focus (optional)") as HTMLTextAreaElement).value).toBe("b");
  });

  it("drops a preflight answer that arrives after the dialog closed", async () => {
    const p = props();
    const view = render(<RunDialog {...p} />);
    view.rerender(<RunDialog {...p} sku={null} />);
    await answer("project_run_preflight", PLAIN);
    view.rerender(<RunDialog {...p} sku="company-deep-dive" />);
    expect(screen.getByText("Checking what this needs…")).toBeTruthy();
  });
});

describe("RunDialog start", () => {
  it("a plain run reports the start and closes", async () => {
    const { p } = await open_with({ ...PLAIN, fields: [field("focus")] });
    await start_and_answer_run({ ok: true, agentsShort: 0, products: [] });
    expect(p.onStarted).toHaveBeenCalledOnce();
    expect(p.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
  });

  it("a short wallet asks the rail for 3 agents and closes, following nothing further", async () => {
    const { p } = await open_with(GATED);
    await start_and_answer_run({ ok: false, agentsShort: 3, products: [] });
    expect(overage).toEqual([3]);
    expect(p.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
    expect(p.onStarted).not.toHaveBeenCalled();
    expect(fake.names()).not.toContain("project_reports");
  });

  it.each([{ ok: false }, { ok: false, agentsShort: 0 }, { ok: false, agentsShort: "3" }])(
    "a short wallet without a usable count (%j) stays open and says so",
    async (reply) => {
      const { p } = await open_with({ ...PLAIN, fields: [field("focus")] });
      await start_and_answer_run(reply);
      expect(overage).toEqual([]);
      expect(p.onOpenChange).not.toHaveBeenCalled();
      expect(screen.getByText("Not enough agents in your wallet.")).toBeTruthy();
      expect(start_button().textContent).toBe("Run Agent");
    },
  );

  it("a failed start shows its error and stays ready", async () => {
    const { p } = await open_with({ ...PLAIN, fields: [field("focus")] });
    fireEvent.click(start_button());
    expect(start_button().textContent).toBe("Starting…");
    await fail("project_product_add", "/v1/projects/products/add returned 500 Internal Server Error: {}");
    expect(screen.getByText("/v1/projects/products/add returned 500 Internal Server Error: {}")).toBeTruthy();
    expect(p.onOpenChange).not.toHaveBeenCalled();
    expect(start_button().disabled).toBe(false);
  });

  it.each([
    { outcome: "a started set", reply: { ok: true, products: [{ sku: "company-deep-dive", status: "running", reportUuid: "r-9" }] }, started: [[PROJECT]], short: [] },
    { outcome: "a short wallet", reply: { ok: false, agentsShort: 2 }, started: [], short: [2] },
    { outcome: "a failure", reply: null, started: [], short: [] },
  ])("$outcome of a start walked away from is reported, and leaves the next product's dialog alone", async ({ reply, started, short }) => {
    const { p, rerender } = await open_with(GATED);
    fireEvent.click(start_button());
    await answer("project_product_add", {});
    rerender({ sku: null });
    rerender({ sku: "market-map", productName: "Market map" });
    await answer("project_run_preflight", { ...PLAIN, fields: [field("focus")] });
    await (reply ? answer("project_run", reply) : fail("project_run", "boom"));
    expect(vi.mocked(p.onStarted).mock.calls).toEqual(started);
    expect(overage).toEqual(short);
    expect(p.onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByText("Run Market map?")).toBeTruthy();
    expect(screen.queryByText("boom")).toBeNull();
    expect(start_button().textContent).toBe("Run Agent");
    expect(fake.names()).not.toContain("project_reports");
  });

  const REPORT = { ok: true, products: [{ sku: "company-deep-dive", status: "running", reportUuid: "r-9" }] };
  it.each([
    { outcome: "a plain run", preflight: PLAIN_FOCUS, reply: { ok: true, products: [] }, started: [[PROJECT]], short: [], closed: true, shown: null },
    { outcome: "a set to build", preflight: GATED, reply: REPORT, started: [[PROJECT]], short: [], closed: false, shown: "Building the comparable set…" },
    { outcome: "a short wallet", preflight: PLAIN_FOCUS, reply: { ok: false, agentsShort: 2 }, started: [], short: [2], closed: true, shown: null },
    { outcome: "a failure", preflight: PLAIN_FOCUS, reply: null, started: [], short: [], closed: false, shown: "boom" },
  ])("opened again while its start is in flight, it shows the start, sends nothing new, and shows $outcome", async ({ preflight, reply, started, short, closed, shown }) => {
    const { p, rerender } = await open_with(preflight);
    fireEvent.click(start_button());
    rerender({ sku: null });
    rerender({ sku: "company-deep-dive" });
    await answer("project_run_preflight", preflight);
    expect(start_button().textContent).toBe("Starting…");
    expect(start_button().disabled).toBe(true);
    fireEvent.click(start_button());
    await answer("project_product_add", {});
    await (reply ? answer("project_run", reply) : fail("project_run", "boom"));
    expect(fake.names().filter((name) => name === "project_product_add" || name === "project_run")).toEqual(["project_product_add", "project_run"]);
    expect(vi.mocked(p.onStarted).mock.calls).toEqual(started);
    expect(overage).toEqual(short);
    expect(vi.mocked(p.onOpenChange).mock.calls).toEqual(closed ? [[false]] : []);
    if (shown !== null) expect(screen.getByText(shown)).toBeTruthy();
  });

  it("a start in flight shows in another dialog of the same product, and in no dialog of another product or project", async () => {
    await open_with(PLAIN_FOCUS);
    fireEvent.click(start_button());
    for (const other of [{}, { sku: "market-map" }, { projectUuid: "p-2" }]) {
      const view = render(<RunDialog {...props(other)} />);
      await answer("project_run_preflight", PLAIN_FOCUS);
      const buttons = screen.getAllByRole("button", { name: /^(Run Agent|Starting…)$/ });
      expect(buttons.at(-1)!.textContent).toBe(Object.keys(other).length === 0 ? "Starting…" : "Run Agent");
      view.unmount();
    }
  });

  it.each([[[null]], [{}], ["x"], [7]])("an accepted start whose products read %j is no failure: it closes, reported once", async (products) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { p } = await open_with(GATED);
    await start_and_answer_run({ ok: true, products });
    expect(p.onStarted).toHaveBeenCalledExactlyOnceWith(PROJECT);
    expect(p.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
    expect(document.querySelector(".text-destructive")).toBeNull();
    expect(fake.names().filter((name) => name === "project_run" || name === "project_reports")).toEqual(["project_run"]);
  });

  it("of two dialogs of one product opened before its start, the second's press joins the start in flight", async () => {
    const first = await open_with(PLAIN_FOCUS);
    const second = await open_with(PLAIN_FOCUS);
    // Each is a modal: the other's content is hidden from assistive technology.
    const [press_first, press_second] = screen.getAllByRole("button", { name: "Run Agent", hidden: true });
    fireEvent.click(press_first);
    fireEvent.click(press_second);
    expect(screen.getAllByRole("button", { name: /Starting…/, hidden: true })).toHaveLength(2);
    await answer("project_product_add", {});
    await answer("project_run", { ok: true, products: [] });
    expect(fake.names().filter((name) => name === "project_product_add" || name === "project_run")).toEqual(["project_product_add", "project_run"]);
    expect(first.p.onStarted).toHaveBeenCalledOnce();
    expect(second.p.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
  });

  it("a gated start without a report closes like a plain run", async () => {
    const { p } = await open_with(GATED);
    await start_and_answer_run({ ok: true, products: [{ sku: "company-deep-dive", status: "queued", reportUuid: "r" }] });
    expect(p.onStarted).toHaveBeenCalledOnce();
    expect(p.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
    expect(fake.names()).not.toContain("project_reports");
  });
});

describe("RunDialog waiting for the comparable set", () => {
  const STARTED = { ok: true, products: [{ sku: "company-deep-dive", status: "running", reportUuid: "r-9" }] };
  const list = (status: string, extra: Record<string, unknown> = {}) => ({
    items: [{ cuid: "c", uuid: "r-9", sku: "s", name: "Peer comparison", status, ...extra }],
  });

  async function building() {
    const opened = await open_with(GATED);
    await start_and_answer_run(STARTED);
    return opened;
  }

  it("reads at once and every 2 seconds while the set is missing or building, then hands it over once", async () => {
    const { p } = await building();
    expect(screen.getByText("Building the comparable set…")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Close — I'll check back" })).toBeTruthy();
    expect(fake.pending("project_reports")).toBe(1);
    await answer("project_reports", { items: [] });
    await act(async () => vi.advanceTimersByTime(2000));
    await answer("project_reports", list("running"));
    await act(async () => vi.advanceTimersByTime(2000));
    await fail("project_reports", "request failed: timed out");
    expect(screen.getByText("request failed: timed out")).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(2000));
    await act(async () => vi.advanceTimersByTime(2000));
    expect(fake.pending("project_reports")).toBe(2);
    await answer("project_reports", list("awaiting_selection"));
    await answer("project_reports", list("awaiting_selection"));
    expect(p.onGateReady).toHaveBeenCalledExactlyOnceWith("r-9");
    expect(p.onOpenChange).toHaveBeenLastCalledWith(false);
    await act(async () => vi.advanceTimersByTime(6000));
    expect(fake.pending("project_reports")).toBe(0);
  });

  it.each([
    [{}, "Building the comparable set failed."],
    [{ failureReason: "No comparable companies were found." }, "No comparable companies were found."],
  ])("a failed set (%j) stops the wait and shows %s", async (extra, shown) => {
    const { p } = await building();
    await answer("project_reports", list("failed", extra));
    expect(screen.getByText(shown)).toBeTruthy();
    expect(p.onGateReady).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(4000));
    expect(fake.pending("project_reports")).toBe(0);
  });

  it("goes on after the dialog closed", async () => {
    const { p, rerender } = await building();
    rerender({ sku: null });
    await answer("project_reports", list("running"));
    await act(async () => vi.advanceTimersByTime(2000));
    await answer("project_reports", list("awaiting_selection"));
    expect(p.onGateReady).toHaveBeenCalledExactlyOnceWith("r-9");
  });

  it("ends on a change of project, dropping the read in flight", async () => {
    const { p, rerender } = await building();
    rerender({ sku: null, projectUuid: "p-2" });
    await answer("project_reports", list("awaiting_selection"));
    await act(async () => vi.advanceTimersByTime(6000));
    expect(fake.pending("project_reports")).toBe(0);
    expect(p.onGateReady).not.toHaveBeenCalled();
  });

  it.each(ODD_LISTS)("a start and a report list given $odd: the set's report is still found", async ({ list: odd, kept }) => {
    const { p } = await open_with(GATED);
    await start_and_answer_run({ ok: true, products: odd(STARTED.products[0]) });
    expect(screen.queryByText("Building the comparable set…") !== null).toBe(kept);
    // A start whose products are no list is still a start: no set to wait for, so the dialog closes.
    if (!kept) return expect(p.onOpenChange).toHaveBeenLastCalledWith(false);
    await answer("project_reports", { items: odd(...list("running").items) });
    await act(async () => vi.advanceTimersByTime(2000));
    await answer("project_reports", { items: odd(...list("awaiting_selection").items) });
    expect(p.onGateReady).toHaveBeenCalledExactlyOnceWith("r-9");
  });

  it("a report list that is no list keeps waiting", async () => {
    const { p } = await building();
    await answer("project_reports", { items: {} });
    await act(async () => vi.advanceTimersByTime(2000));
    await answer("project_reports", list("awaiting_selection"));
    expect(p.onGateReady).toHaveBeenCalledExactlyOnceWith("r-9");
  });

  it("shows no failure of the previous project's start under the new one", async () => {
    const { p, rerender } = await open_with(GATED);
    fireEvent.click(start_button());
    rerender({ projectUuid: "p-2" });
    await answer("project_run_preflight", GATED);
    await fail("project_product_add", "boom");
    expect(screen.queryByText("boom")).toBeNull();
    expect(p.onStarted).not.toHaveBeenCalled();
    expect(start_button().textContent).toBe("Continue");
  });
});

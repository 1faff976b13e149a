import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StrictMode } from "react";
import { act, render } from "@testing-library/react";
import { install_fake_native, flush, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { WALLET_CHANGED_EVENT } from "../billing/billing_events";
import { ReportWatcher } from "./ReportWatcher";

const active = (id: string, project = "p") => ({ reportUuid: id, projectUuid: project, name: `Report ${id}`, projectName: "Acme" });
const listed = (id: string, status: string, summaryStatus: string | null = null) => ({ uuid: id, cuid: id, sku: "s", name: "listed name", status, summaryStatus });

let native: FakeNative;
let wallet_events: number;
const count_wallet = () => wallet_events++;

beforeEach(() => {
  vi.useFakeTimers();
  native = install_fake_native();
  native.auto.set("plugin:notification|is_permission_granted", () => true);
  native.auto.set("plugin:notification|notify", () => null);
  wallet_events = 0;
  window.addEventListener(WALLET_CHANGED_EVENT, count_wallet);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  window.removeEventListener(WALLET_CHANGED_EVENT, count_wallet);
  vi.useRealTimers();
});

async function step(fn: () => void = () => {}) {
  await act(async () => {
    fn();
    await flush();
  });
}
const next_poll = () => step(() => vi.advanceTimersByTime(20_000));
const poll_answers = (...ids: string[]) => step(() => native.answer("reports_active", { items: ids.map((id) => active(id)) }));
const notices = () => native.calls.filter((c) => c.name === "plugin:notification|notify").map((c) => c.args.options);
const checks = () => native.calls.filter((c) => c.name === "project_reports").map((c) => c.args.projectUuid);

async function start(...first: string[]) {
  const view = render(<ReportWatcher />);
  await step();
  await poll_answers(...first);
  return view;
}

describe("ReportWatcher", () => {
  it.each(ODD_LISTS)("active and project lists given $odd: a report that left is told once", async ({ list, kept }) => {
    render(<ReportWatcher />);
    await step();
    await step(() => native.answer("reports_active", { items: list(active("a")) }));
    await next_poll();
    await step(() => native.answer("reports_active", { items: list() }));
    expect(checks()).toEqual(kept ? ["p"] : []);
    if (!kept) return;
    await step(() => native.answer("project_reports", { items: list(listed("a", "complete")) }));
    expect(notices()).toEqual([{ title: "Research ready", body: "Report a — Acme is ready to read." }]);
  });

  it("polls at once and every 20 s, and the first poll announces nothing", async () => {
    await start("a");
    expect(native.names().filter((n) => n === "reports_active")).toHaveLength(1);
    await next_poll();
    expect(native.pending("reports_active")).toBe(1);
    expect(checks()).toEqual([]);
  });

  it.each([
    ["one of two left", ["b"], 1],
    ["both left", [], 2],
  ])("checks each departed report and sends one wallet event: %s", async (_name, then, expected_checks) => {
    await start("a", "b");
    await next_poll();
    await poll_answers(...then);
    expect(checks()).toHaveLength(expected_checks);
    expect(wallet_events).toBe(1);
  });

  it.each([
    [listed("a", "complete"), { title: "Research ready", body: "Report a — Acme is ready to read." }],
    [listed("a", "complete", "failed"), { title: "Research needs attention", body: "Report a — Acme finished, but the summary failed to write." }],
    [listed("a", "failed", "failed"), { title: "Research failed", body: "Report a — Acme did not complete." }],
    [listed("a", "finalizing"), null],
    [listed("a", "awaiting_selection"), null],
    [listed("other", "complete"), null],
  ])("tells about %j with %j", async (item, expected) => {
    await start("a");
    await next_poll();
    await poll_answers();
    await step(() => native.answer("project_reports", { items: [listed("x", "complete"), item] }));
    expect(notices()).toEqual(expected ? [expected] : []);
  });

  it("does not announce a report that was still finalizing when it completes later", async () => {
    await start("a");
    await next_poll();
    await poll_answers();
    await step(() => native.answer("project_reports", { items: [listed("a", "finalizing")] }));
    await next_poll();
    await poll_answers();
    expect(checks()).toHaveLength(1);
    expect(notices()).toEqual([]);
  });

  it("keeps the last good map through a failed poll, and logs the failure", async () => {
    await start("a");
    await next_poll();
    await step(() => native.fail("reports_active", "request failed: offline"));
    expect(console.error).toHaveBeenCalledWith("[reports] active-report poll failed:", "request failed: offline");
    await next_poll();
    await poll_answers();
    expect(checks()).toEqual(["p"]);
  });

  it("asks for permission when not granted, and shows nothing when refused", async () => {
    native.auto.set("plugin:notification|is_permission_granted", () => false);
    native.auto.set("plugin:notification|request_permission", () => "denied");
    await start("a");
    await next_poll();
    await poll_answers();
    await step(() => native.answer("project_reports", { items: [listed("a", "complete")] }));
    expect(native.names()).toContain("plugin:notification|request_permission");
    expect(notices()).toEqual([]);
  });

  it("logs a failed check and a failed notification with their own texts", async () => {
    native.auto.set("plugin:notification|notify", () => Promise.reject("no desktop"));
    await start("a", "b");
    await next_poll();
    await poll_answers();
    await step(() => native.fail("project_reports", "gone"));
    await step(() => native.answer("project_reports", { items: [listed("b", "complete")] }));
    expect(console.error).toHaveBeenCalledWith("[reports] completion check failed:", "gone");
    expect(console.error).toHaveBeenCalledWith("[reports] notification failed:", "no desktop");
  });

  it("drops a poll answer older than one already applied, so a departed report is not announced twice", async () => {
    await start("a");
    await next_poll(); // slow
    await next_poll();
    await step(() => native.answer_latest("reports_active", { items: [] }));
    await step(() => native.answer("project_reports", { items: [listed("a", "complete")] }));
    await step(() => native.answer("reports_active", { items: [active("a")] }));
    await next_poll();
    await poll_answers();
    expect(checks()).toHaveLength(1);
    expect(notices()).toHaveLength(1);
    expect(wallet_events).toBe(1);
  });

  it("shows nothing and asks nothing for a check answered after the watcher stopped", async () => {
    const view = await start("a");
    await next_poll();
    await poll_answers();
    view.unmount();
    await step(() => native.answer("project_reports", { items: [listed("a", "complete")] }));
    expect(native.names().filter((n) => n.startsWith("plugin:notification"))).toEqual([]);
    await next_poll();
    expect(native.pending("reports_active")).toBe(0);
  });

  it("runs once under StrictMode and starts afresh after a remount", async () => {
    render(
      <StrictMode>
        <ReportWatcher />
      </StrictMode>,
    );
    await step();
    while (native.pending("reports_active") > 0) await poll_answers("a");
    await next_poll();
    await poll_answers();
    await step(() => native.answer("project_reports", { items: [listed("a", "complete")] }));
    expect(checks()).toHaveLength(1);
    expect(notices()).toHaveLength(1);
    expect(wallet_events).toBe(1);
  });
});

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "../kit/Toaster";
import type { LedgerEntry, Wallet } from "../native/records";
import { install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered, fail_rendered } from "../test/rendered_replies";
import { WALLET_CHANGED_EVENT } from "./billing_events";
import { BillingPage } from "./BillingPage";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));
vi.mock("../kit/Toaster", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

// Dialogs render many rows through several steps; a busy machine can stretch that past the default.
const SLOW_RENDER_MS = 20_000;

const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2099 };
const wallet = (extra: Partial<Wallet> = {}): Wallet => ({
  balance: 111,
  status: "active",
  card: visa,
  publishableKey: "pk_page",
  agentsRun: 29,
  ...extra,
});
const entry = (id: string, extra: Partial<LedgerEntry> = {}): LedgerEntry => ({
  id,
  type: "purchase",
  createdAt: "2026-12-14T15:04:00Z",
  deltaAgents: 25,
  amountCents: 20000,
  balanceAfter: 111,
  description: "25 agents",
  item: null,
  report: null,
  project: null,
  hasReceipt: false,
  ...extra,
});

let native: FakeNative;
let open_project: ReturnType<typeof vi.fn<(uuid: string) => void>>;
beforeEach(() => {
  native = install_fake_native();
  open_project = vi.fn<(uuid: string) => void>();
});

const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const fail = (name: string, error: string) => fail_rendered(native, name, error);
const ledger_calls = () => native.calls.filter((c) => c.name === "billing_ledger").map((c) => c.args);
const rows = () => within(screen.getByRole("table", { name: "Billing activity" })).getAllByRole("row").slice(1);

/** The page with its wallet read and its first ledger page answered. */
async function shown(w: Wallet = wallet(), entries: LedgerEntry[] = [entry("e1")], nextCursor: string | null = null) {
  render(<BillingPage onOpenProject={open_project} />);
  expect(screen.getByText("Loading…")).toBeTruthy();
  await answer("billing_ledger", { entries: [], nextCursor: null }); // the read made while the wallet loads
  await answer("billing_wallet", w);
  await answer("billing_ledger", { entries, nextCursor });
}

describe("BillingPage: agents and card", { timeout: SLOW_RENDER_MS }, () => {
  it.each([
    [1, "agent left", "Running low."],
    [0, "agents left", "You're out of agents — add more to keep running."],
    [3, "agents left", "Running low."],
    [4, "agents left", null],
  ])("a balance of %i reads %s with %s", async (balance, unit, warning) => {
    await shown(wallet({ balance }));
    expect(screen.getByText(unit)).toBeTruthy();
    expect(screen.queryByText("You're out of agents — add more to keep running.") !== null).toBe(
      warning === "You're out of agents — add more to keep running.",
    );
    expect(screen.queryByText("Running low.") !== null).toBe(warning === "Running low.");
  });

  it.each([
    [0, "0", "—"],
    [1200, "1,200", "~6,000 hrs"],
  ])("agents run %i: tiles %s and %s", async (agentsRun, run, saved) => {
    await shown(wallet({ agentsRun }));
    expect(screen.getByText("Agents run").nextSibling!.textContent).toBe(run);
    expect(screen.getByText("Est. time saved").nextSibling!.textContent).toBe(saved);
    expect(screen.getByText("Estimated at 5 hours of manual work per agent.")).toBeTruthy();
  });

  it("a wallet without agents run shows neither tile nor estimate; a card without expiry says so", async () => {
    await shown(wallet({ agentsRun: undefined, card: { brand: "mastercard", last4: "5454", expMonth: null, expYear: null } }));
    expect(screen.queryByText("Agents run")).toBeNull();
    expect(screen.queryByText(/^Estimated at/)).toBeNull();
    expect(screen.getByText("Mastercard •••• 5454")).toBeTruthy();
    expect(screen.getByText("No expiry on file")).toBeTruthy();
  });

  it.each([
    [{ expMonth: 12, expYear: 2099 }, "Expires 12/99", false],
    [{ expMonth: 1, expYear: 2020 }, "Expired 01/20", true],
  ])("card %o reads %s", async (expiry, text, red) => {
    await shown(wallet({ card: { ...visa, ...expiry } }));
    expect(screen.getByText(text).className.includes("text-destructive")).toBe(red);
  });

  it("without a card offers to add one", async () => {
    await shown(wallet({ card: null }));
    expect(screen.getByText("No payment method on file")).toBeTruthy();
    expect(screen.getByText("Add a card to top up in one click when you run low mid-run.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Add payment method" })).toBeTruthy();
  });

  it("a failed wallet read shows the unavailable text and reads no ledger until the wallet changes", async () => {
    render(<BillingPage onOpenProject={open_project} />);
    await fail("billing_wallet", "request failed: offline");
    await answer("billing_ledger", { entries: [], nextCursor: null });
    expect(
      screen.getByText(
        "Billing isn't available for this account yet. If you expected to see your agents here, try again in a moment.",
      ),
    ).toBeTruthy();
    expect(ledger_calls()).toHaveLength(1);
    act(() => void window.dispatchEvent(new Event(WALLET_CHANGED_EVENT)));
    await answer("billing_wallet", wallet());
    expect(ledger_calls()).toHaveLength(2);
  });
  it("a failed re-read after a good one keeps the page as it was", async () => {
    await shown();
    act(() => void window.dispatchEvent(new Event(WALLET_CHANGED_EVENT)));
    await fail("billing_wallet", "request failed: offline");
    expect(screen.queryByText(/^Billing isn't available/)).toBeNull();
    expect(screen.getByText("agents left")).toBeTruthy();
    expect(rows()).toHaveLength(1);
  });
});

describe("BillingPage: activity", { timeout: SLOW_RENDER_MS }, () => {
  it("reads 25 entries a page, loads more after them, and a changed balance starts over from the first page", async () => {
    await shown(wallet(), [entry("e1"), entry("e2")], "c1");
    expect(ledger_calls().at(-1)).toEqual({ filter: "all", limit: 25, cursor: null });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Load more" })));
    expect(ledger_calls().at(-1)).toEqual({ filter: "all", limit: 25, cursor: "c1" });
    await answer("billing_ledger", { entries: [entry("e3")], nextCursor: null });
    expect(rows()).toHaveLength(3);
    expect(screen.queryByRole("button", { name: "Load more" })).toBeNull();

    act(() => void window.dispatchEvent(new Event(WALLET_CHANGED_EVENT)));
    await answer("billing_wallet", wallet({ balance: 136 }));
    await answer("billing_ledger", { entries: [entry("e0"), entry("e1")], nextCursor: "c9" });
    expect(rows()).toHaveLength(2);
  });

  it("drops a Load more page that lands after a new first-page read; its failure is a toast", async () => {
    await shown(wallet(), [entry("e1")], "c1");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Load more" })));
    act(() => void window.dispatchEvent(new Event(WALLET_CHANGED_EVENT)));
    await answer("billing_ledger", { entries: [entry("late")], nextCursor: null }); // the Load more page
    expect(screen.queryByText("late")).toBeNull();
    await answer("billing_wallet", wallet({ balance: 5 }));
    await answer("billing_ledger", { entries: [entry("e1")], nextCursor: "c2" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Load more" })));
    await fail("billing_ledger", "request failed: offline");
    expect(toast.error).toHaveBeenCalledWith("Couldn't load more activity: request failed: offline");
    expect(rows()).toHaveLength(1);
  });

  it("switching tabs shows placeholders, reads the new filter and ignores the old filter's late reply", async () => {
    render(<BillingPage onOpenProject={open_project} />);
    await answer("billing_wallet", wallet());
    // Two first-page reads are pending: at open and once the wallet arrived.
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Usage" }));
    expect(rows().filter((r) => r.hasAttribute("data-placeholder"))).toHaveLength(4);
    expect(ledger_calls().at(-1)).toEqual({ filter: "usage", limit: 25, cursor: null });
    await answer("billing_ledger", { entries: [entry("old-all")], nextCursor: null });
    await answer("billing_ledger", { entries: [entry("old-all")], nextCursor: null });
    expect(rows().filter((r) => r.hasAttribute("data-placeholder"))).toHaveLength(4);
    await answer("billing_ledger", { entries: [], nextCursor: null });
    expect(
      screen.getByText("No agents have run yet. Each run you start will show up here, linked back to its project."),
    ).toBeTruthy();
  });

  it("a failed first page shows its error only when nothing is shown", async () => {
    render(<BillingPage onOpenProject={open_project} />);
    await answer("billing_ledger", { entries: [], nextCursor: null });
    await answer("billing_wallet", wallet());
    await fail("billing_ledger", "request failed: offline");
    expect(screen.getByText("Couldn't load your activity: request failed: offline")).toBeTruthy();
  });

  it("opens a receipt in the browser and marks only its own row busy", async () => {
    await shown(wallet(), [entry("r1", { hasReceipt: true }), entry("r2", { hasReceipt: true })]);
    const [first, second] = screen.getAllByRole("button", { name: "Receipt" }) as HTMLButtonElement[];
    await act(async () => fireEvent.click(first));
    await act(async () => fireEvent.click(second));
    expect([first.disabled, second.disabled]).toEqual([false, true]);
    await answer("billing_receipt", { url: "https://receipts.example/r1" });
    expect(native.calls.at(-1)).toEqual({ name: "open_external", args: { url: "https://receipts.example/r1" } });
    await answer("open_external", null);
    expect(second.disabled).toBe(true);
    await fail("billing_receipt", "/v1/billing/receipt returned 404 Not Found: {}");
    expect(toast.error).toHaveBeenCalledWith("Couldn't open the receipt: /v1/billing/receipt returned 404 Not Found: {}");
    expect(second.disabled).toBe(false);
  });
});

describe("LedgerRow", { timeout: SLOW_RENDER_MS }, () => {
  const halvorsen = { uuid: "p1", name: "Halvorsen Marine" };
  it.each([
    [entry("a", { type: "usage", deltaAgents: -3, amountCents: 900, description: "run", report: { name: "Deep dive" } }), ["Deep dive", "Usage", "−3", "—", "Removed"]],
    [entry("b", { type: "refund", deltaAgents: 2, description: "refund", item: "Brannfjell Marine", project: halvorsen }), ["Brannfjell Marine", "Refund", "Returned — the run didn't complete", "+2", "View"]],
    [entry("c", { type: "usage", deltaAgents: -1, item: "Tideway", report: { name: "Peer comparison" }, project: halvorsen }), ["Tideway", "Comparable in Peer comparison", "Halvorsen Marine"]],
    [entry("d", { type: "failed_charge", deltaAgents: 0, amountCents: 19900, description: "Declined" }), ["Payment failed", "—", "$199.00"]],
    [entry("e", { type: "grant", deltaAgents: 10, amountCents: null, description: "Welcome" }), ["Included", "+10"]],
  ])("row %#", async (row, texts) => {
    await shown(wallet(), [row]);
    const cells = rows()[0].textContent!;
    for (const text of texts) expect(cells).toContain(text);
  });

  it("opens the entry's project from its name and from View", async () => {
    await shown(wallet(), [entry("p", { type: "usage", deltaAgents: -1, project: { uuid: "p1", name: "Halvorsen Marine" } })]);
    fireEvent.click(screen.getByTitle("Open Halvorsen Marine"));
    fireEvent.click(screen.getByRole("button", { name: "View" }));
    expect(open_project.mock.calls).toEqual([["p1"], ["p1"]]);
  });
});

describe("BillingPage: card removal", { timeout: SLOW_RENDER_MS }, () => {
  async function confirming() {
    await shown();
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    const dialog = screen.getByRole("alertdialog");
    expect(within(dialog).getByText("Remove this payment method?")).toBeTruthy();
    expect(dialog.textContent).toContain(
      "Visa •••• 4242 will be removed from your account. Your agents aren't affected — you'll just need to add a card again the next time you buy or top up.",
    );
    return dialog;
  }

  it("cannot be dismissed while removing; success closes it, announces the change and says so", async () => {
    const dialog = await confirming();
    let changed = 0;
    const count = () => changed++;
    window.addEventListener(WALLET_CHANGED_EVENT, count);
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Remove" })));
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    const buttons = within(dialog).getAllByRole("button") as HTMLButtonElement[];
    expect(buttons.map((b) => b.disabled)).toEqual([true, true]);
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    await answer("billing_card_remove", { ok: true });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(changed).toBe(1);
    expect(toast.success).toHaveBeenCalledWith("Payment method removed");
    window.removeEventListener(WALLET_CHANGED_EVENT, count);
  });

  it("a failed removal is a toast and the confirmation stays", async () => {
    const dialog = await confirming();
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Remove" })));
    await fail("billing_card_remove", "request failed: offline");
    expect(toast.error).toHaveBeenCalledWith("Couldn't remove the payment method: request failed: offline");
    expect((within(dialog).getByRole("button", { name: "Remove" }) as HTMLButtonElement).disabled).toBe(false);
  });
});

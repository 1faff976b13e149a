import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Wallet } from "../native/records";
import { WALLET_CHANGED_EVENT } from "./billing_events";
import { useWalletWatcher, WalletWatcher, type WalletState } from "./wallet_watcher";

// Each wallet read waits until the test settles it, in any order.
const reads: { resolve: (w: Wallet) => void; reject: (e: unknown) => void }[] = [];
vi.mock("../native/command_bindings", () => ({
  billing_wallet: () => new Promise<Wallet>((resolve, reject) => reads.push({ resolve, reject })),
}));

const wallet = (balance: number, card: Wallet["card"] = null, status = "active"): Wallet => ({
  balance,
  status,
  card,
  publishableKey: "pk_test",
});
const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
const flush = () => vi.advanceTimersByTimeAsync(0);

let changes: number;
let watcher: WalletWatcher;
const count_change = () => changes++;

beforeEach(() => {
  vi.useFakeTimers();
  reads.length = 0;
  changes = 0;
  window.addEventListener(WALLET_CHANGED_EVENT, count_change);
  watcher = new WalletWatcher(() => {});
});
afterEach(() => {
  watcher.stop();
  window.removeEventListener(WALLET_CHANGED_EVENT, count_change);
  vi.useRealTimers();
});

async function settle(index: number, value: Wallet | Error) {
  if (value instanceof Error) reads[index].reject(value);
  else reads[index].resolve(value);
  await flush();
}

async function started_with(balance: number) {
  watcher.start();
  await settle(0, wallet(balance));
}

describe("WalletWatcher", () => {
  it("reads at start and again on the wallet-changed event; a failed read after a good one keeps the last wallet", async () => {
    await started_with(4);
    expect(watcher.state).toEqual<WalletState>({ wallet: wallet(4), status: "ready" });
    window.dispatchEvent(new Event(WALLET_CHANGED_EVENT));
    await settle(1, new Error("request failed: offline"));
    expect(watcher.state).toEqual<WalletState>({ wallet: wallet(4), status: "ready" });
  });

  it("a failed first read makes it unavailable, and so does a failed read after that", async () => {
    watcher.start();
    await settle(0, new Error("request failed: offline"));
    expect(watcher.state).toEqual<WalletState>({ wallet: null, status: "unavailable" });
    watcher.refresh();
    await settle(1, new Error("request failed: offline"));
    expect(watcher.state).toEqual<WalletState>({ wallet: null, status: "unavailable" });
  });

  it("a poll whose wallet never changes reads 20 times, each 1.5 s after the last ended, keeping the last good wallet", async () => {
    await started_with(4);
    watcher.refreshAfterPurchase();
    for (let i = 1; i <= 20; i++) {
      expect(reads).toHaveLength(1 + i);
      await settle(i, i % 3 === 0 ? new Error("request failed") : wallet(4));
      await vi.advanceTimersByTimeAsync(1499);
      expect(reads).toHaveLength(1 + i);
      await vi.advanceTimersByTimeAsync(1);
    }
    await vi.advanceTimersByTimeAsync(30_000);
    expect(reads).toHaveLength(21);
    expect(changes).toBe(0);
    expect(watcher.state).toEqual<WalletState>({ wallet: wallet(4), status: "ready" });
  });

  it("a poll that sees the change at once announces it, and the announcement reads the wallet again", async () => {
    await started_with(4);
    watcher.refreshAfterPurchase();
    await settle(1, wallet(9));
    expect(changes).toBe(1);
    expect(reads).toHaveLength(3);
    await settle(2, wallet(9));
    await vi.advanceTimersByTimeAsync(5000);
    expect(reads).toHaveLength(3);
  });

  it("a second poll ends the first: the first's reply neither judges nor continues", async () => {
    await started_with(4);
    watcher.refreshAfterPurchase();
    watcher.refreshAfterCardSaved();
    await settle(1, wallet(9)); // would satisfy the purchase poll, which is over
    expect(changes).toBe(0);
    await settle(2, wallet(4, visa));
    expect(changes).toBe(1);
  });

  it.each([
    ["no card before, an active card now", true, null, wallet(4, visa)],
    ["the same card", false, visa, wallet(4, visa)],
    ["a new card on an inactive wallet", false, null, wallet(4, visa, "past_due")],
    ["another expiry", true, visa, wallet(4, { ...visa, expYear: 2030 })],
  ])("card poll: %s → done %s", async (_label, done, before, reply) => {
    watcher.start();
    await settle(0, wallet(4, before));
    watcher.refreshAfterCardSaved();
    await settle(1, reply);
    expect(changes).toBe(done ? 1 : 0);
  });

  it("an older read answered last changes neither wallet nor status, but its poll still judges it", async () => {
    await started_with(4);
    window.dispatchEvent(new Event(WALLET_CHANGED_EVENT)); // read 1: slow
    watcher.refreshAfterPurchase(); // read 2
    await settle(2, wallet(9));
    expect(watcher.state.wallet?.balance).toBe(9);
    await settle(1, wallet(4));
    expect(watcher.state).toEqual<WalletState>({ wallet: wallet(9), status: "ready" });
    window.dispatchEvent(new Event(WALLET_CHANGED_EVENT)); // read 3 (the poll's event made read 3 already)
    const last = reads.length - 1;
    await settle(last, wallet(9));
    await settle(3, new Error("request failed")); // an old failure
    expect(watcher.state).toEqual<WalletState>({ wallet: wallet(9), status: "ready" });
  });
});

describe("useWalletWatcher", () => {
  it("makes no call after unmount in the middle of a poll, and its callbacks stay the same", async () => {
    const { result, rerender, unmount } = renderHook(() => useWalletWatcher());
    const first = result.current;
    await act(() => settle(0, wallet(4)));
    expect(result.current.balance).toBe(4);
    rerender();
    expect(result.current.refreshAfterPurchase).toBe(first.refreshAfterPurchase);
    act(() => result.current.refreshAfterPurchase());
    await act(() => settle(1, wallet(4)));
    unmount();
    await vi.advanceTimersByTimeAsync(10_000);
    window.dispatchEvent(new Event(WALLET_CHANGED_EVENT));
    expect(reads).toHaveLength(2);
  });
});

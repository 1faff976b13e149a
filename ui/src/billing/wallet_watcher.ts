// One screen's copy of the wallet: read at mount and on every
// "billing:wallet-changed", and polled after a purchase or a card save until
// the service shows the change. Kept small: the frame's rail holds one.
import { useCallback, useEffect, useRef, useState } from "react";
import { ReplyOrder } from "../kit/reply_order";
import { billing_wallet } from "../native/command_bindings";
import type { SavedCard, Wallet } from "../native/records";
import { listen_wallet_changed, send_wallet_changed } from "./billing_events";

export type WalletStatus = "loading" | "ready" | "unavailable";
export interface WalletState {
  wallet: Wallet | null;
  status: WalletStatus;
}
type PollDone = (before: Wallet | null, reply: Wallet) => boolean;

export const POLL_INTERVAL_MS = 1500;
export const POLL_MAX_READS = 20;

const CARD_FIELDS = ["last4", "brand", "expMonth", "expYear"] as const;

export const balance_changed: PollDone = (before, reply) => before === null || reply.balance !== before.balance;

export const card_saved: PollDone = (before, reply) => {
  const old: SavedCard = before?.card ?? {};
  const now: SavedCard = reply.card ?? {};
  return reply.status === "active" && CARD_FIELDS.some((field) => (old[field] ?? null) !== (now[field] ?? null));
};

/**
 * The watcher itself, without React. Reads are numbered: a reply or failure
 * older than the newest one applied changes nothing, so a slow early read
 * cannot bring back a balance from before a purchase.
 */
export class WalletWatcher {
  state: WalletState = { wallet: null, status: "loading" };
  private readonly reads = new ReplyOrder();
  private poll = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;
  private unlisten: (() => void) | null = null;

  constructor(private readonly changed: (state: WalletState) => void) {}

  start(): void {
    this.unlisten = listen_wallet_changed(this.refresh);
    this.refresh();
  }

  stop(): void {
    this.stopped = true;
    this.poll++;
    this.unlisten?.();
    if (this.timer !== null) clearTimeout(this.timer);
  }

  refresh = (): void => {
    if (this.stopped) return;
    const read = this.reads.next();
    billing_wallet().then(
      (wallet) => this.apply(read, { wallet, status: "ready" }),
      // A failed read after a good one keeps the last known wallet: a payment open on it stays whole.
      () => this.apply(read, this.state.wallet ? this.state : { wallet: null, status: "unavailable" }),
    );
  };

  refreshAfterPurchase = (): void => this.start_poll(balance_changed);
  refreshAfterCardSaved = (): void => this.start_poll(card_saved);

  private apply(read: number, next: WalletState): void {
    if (this.stopped || !this.reads.take(read)) return;
    this.state = next;
    this.changed(next);
  }

  private start_poll(done: PollDone): void {
    if (this.stopped) return;
    const before = this.state.wallet;
    const poll = ++this.poll;
    if (this.timer !== null) clearTimeout(this.timer);
    let attempts = 0;
    const step = () => {
      this.timer = null;
      if (this.stopped || poll !== this.poll) return;
      attempts++;
      const read = this.reads.next();
      const again = () => {
        if (attempts < POLL_MAX_READS) this.timer = setTimeout(step, POLL_INTERVAL_MS);
      };
      billing_wallet().then(
        (reply) => {
          if (this.stopped || poll !== this.poll) return;
          this.apply(read, { wallet: reply, status: "ready" });
          if (done(before, reply)) send_wallet_changed();
          else again();
        },
        () => {
          if (!this.stopped && poll === this.poll) again();
        },
      );
    };
    step();
  }
}

/** The wallet a screen shows, with stable callbacks to read it again or poll. */
export interface WalletView extends WalletState {
  balance: number | null;
  publishableKey: string | null;
  card: SavedCard | null;
  refresh: () => void;
  refreshAfterPurchase: () => void;
  refreshAfterCardSaved: () => void;
}

export function useWalletWatcher(): WalletView {
  const [state, set_state] = useState<WalletState>({ wallet: null, status: "loading" });
  const watcher = useRef<WalletWatcher | null>(null);
  useEffect(() => {
    const current = new WalletWatcher(set_state);
    watcher.current = current;
    current.start();
    return () => current.stop();
  }, []);
  const refresh = useCallback(() => watcher.current?.refresh(), []);
  const refreshAfterPurchase = useCallback(() => watcher.current?.refreshAfterPurchase(), []);
  const refreshAfterCardSaved = useCallback(() => watcher.current?.refreshAfterCardSaved(), []);
  const wallet = state.wallet;
  return {
    ...state,
    balance: wallet?.balance ?? null,
    publishableKey: wallet?.publishableKey ?? null,
    card: wallet?.card ?? null,
    refresh,
    refreshAfterPurchase,
    refreshAfterCardSaved,
  };
}

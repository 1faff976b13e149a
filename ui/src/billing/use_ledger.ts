// The billing activity, a page at a time. Each first-page read takes a new
// generation; replies of older generations (and "Load more" pages begun before
// the newest first-page read) are dropped.
import { useEffect, useRef, useState } from "react";
import { toast } from "../kit/Toaster";
import { billing_ledger } from "../native/command_bindings";
import type { LedgerEntry } from "../native/records";
import type { WalletStatus } from "./wallet_watcher";

export type LedgerFilter = "all" | "usage" | "purchases";
export const LEDGER_PAGE_SIZE = 25;

export interface Ledger {
  filter: LedgerFilter;
  setFilter: (filter: LedgerFilter) => void;
  entries: LedgerEntry[] | null;
  nextCursor: string | null;
  loadingMore: boolean;
  error: string | null;
  loadMore: () => void;
}

export function useLedger(balance: number | null, status: WalletStatus): Ledger {
  const [filter, set_filter_state] = useState<LedgerFilter>("all");
  const [entries, set_entries] = useState<LedgerEntry[] | null>(null);
  const [next_cursor, set_next_cursor] = useState<string | null>(null);
  const [loading_more, set_loading_more] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const generation = useRef(0);
  const more_running = useRef(false);

  // A new filter starts from the loading rows.
  const setFilter = (next: LedgerFilter) => {
    if (next === filter) return;
    set_filter_state(next);
    set_entries(null);
    set_next_cursor(null);
  };

  useEffect(() => {
    if (status === "unavailable") return;
    const read = ++generation.current;
    billing_ledger(filter, LEDGER_PAGE_SIZE, null).then(
      (page) => {
        if (read !== generation.current) return;
        set_entries(page.entries);
        set_next_cursor(page.nextCursor);
        set_error(null);
      },
      (failure) => {
        if (read !== generation.current) return;
        set_error(String(failure));
        set_entries((shown) => shown ?? []);
      },
    );
  }, [filter, balance, status]);

  const loadMore = () => {
    if (next_cursor === null || more_running.current) return;
    const read = generation.current;
    more_running.current = true;
    set_loading_more(true);
    billing_ledger(filter, LEDGER_PAGE_SIZE, next_cursor)
      .then(
        (page) => {
          if (read !== generation.current) return;
          set_entries((shown) => [...(shown ?? []), ...page.entries]);
          set_next_cursor(page.nextCursor);
        },
        (failure) => toast.error(`Couldn't load more activity: ${String(failure)}`),
      )
      .finally(() => {
        more_running.current = false;
        set_loading_more(false);
      });
  };

  return { filter, setFilter, entries, nextCursor: next_cursor, loadingMore: loading_more, error, loadMore };
}

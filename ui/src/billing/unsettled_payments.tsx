// Payments the provider gave no outcome for within the wait, by what they buy.
// They outlive the dialog: the provider's answer still lands when it comes,
// in the view showing that purchase then (else in the one that started it),
// and whoever pays anew for the same purchase is told of the earlier one first.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";

/** A payment's outcome: null when paid, the text to show when it failed, undefined while the provider gave none. */
export type Outcome = string | null | undefined;
type Land = (outcome: Outcome) => void;
/** The provider's answer within the wait; `status` asks the provider for the payment's status when none came. */
export type Wait = (answer: Promise<string | null>, status: () => Promise<Outcome>) => Promise<Outcome>;

/** How long the page waits on the provider's answers: as long as the native side waits on a call. */
export const PROVIDER_WAIT_MS = 60_000;

const unsettled = new Map<string, { land: Land }>();
const watchers = new Set<() => void>();
const changed = () => watchers.forEach((watcher) => watcher());
const watch = (watcher: () => void) => {
  watchers.add(watcher);
  return () => void watchers.delete(watcher);
};

async function within_wait(key: string, land: Land, answer: Promise<string | null>, status: () => Promise<Outcome>) {
  answer = answer.catch(String);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const outcome = await Promise.race([answer, new Promise<undefined>((late) => (timer = setTimeout(() => late(undefined), PROVIDER_WAIT_MS)))]);
  clearTimeout(timer);
  if (outcome !== undefined) return outcome;
  const entry = { land };
  unsettled.set(key, entry);
  changed();
  let paid = false;
  // The first outcome settles the payment; a success still lands after a failure, once.
  const settle = (late: Outcome) => {
    const open = unsettled.get(key) === entry;
    if (late === undefined || paid || !(open || late === null)) return;
    if (open) unsettled.delete(key);
    changed();
    paid = late === null;
    entry.land(late);
  };
  void answer.then(settle);
  status().then(settle, () => {});
  return undefined;
}

const VERIFYING = "Still being verified with your bank. You can close this window: it completes on its own.";
const ANEW = "It may still go through. Press again to go ahead anyway.";

/**
 * One purchase's payments in a view: `wait` bounds the provider's answer,
 * `land` takes an outcome (a late one too, while this view shows the
 * purchase), `anew` guards a new payment while one is unsettled, and
 * `notice` says so.
 */
export function use_unsettled(key: string, paid: () => void, failed: (text: string) => void) {
  const latest = useRef({ paid, failed });
  latest.current = { paid, failed };
  const land = useCallback((outcome: Outcome) => (outcome === null ? latest.current.paid() : outcome && latest.current.failed(outcome)), []);
  const shown = useSyncExternalStore(watch, () => unsettled.has(key));
  const [warned, set_warned] = useState(false);
  useEffect(() => {
    const entry = unsettled.get(key);
    if (entry) entry.land = land;
  }, [key, shown, land]);
  return {
    land,
    wait: ((answer, status) => within_wait(key, land, answer, status)) as Wait,
    anew: (start: () => unknown) => () => (shown && !warned ? set_warned(true) : start()),
    notice: shown && <p className="text-sm text-muted-foreground">{warned ? ANEW : VERIFYING}</p>,
  };
}

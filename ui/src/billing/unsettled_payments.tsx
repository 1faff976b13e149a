// Payments the provider gave no outcome for within the wait, by what they buy.
// They outlive the dialog: the provider's answer still lands when it comes,
// in the view showing that purchase then (else in the one that started it),
// and whoever pays anew for the same purchase is told of the earlier one first.
import { useEffect, useState } from "react";

/** A payment's outcome: null when paid, the text to show when it failed, undefined while the provider gave none. */
export type Outcome = string | null | undefined;
type Land = (outcome: Outcome) => void;
/** The provider's answer within the wait; `status` asks the provider for the payment's status when none came. */
export type Wait = (answer: Promise<string | null>, status: () => Promise<Outcome>) => Promise<Outcome>;

/** How long the page waits on the provider's answers: as long as the native side waits on a call. */
export const PROVIDER_WAIT_MS = 60_000;

// Views read it as they render: a payment becomes unsettled as its view's charge ends, and settles
// through a view's `land`, each of which renders that view again.
const unsettled = new Map<string, { land: Land }>();

async function within_wait(key: string, land: Land, answer: Promise<string | null>, status: () => Promise<Outcome>) {
  answer = answer.catch(String);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<undefined>((late) => (timer = setTimeout(() => late(undefined), PROVIDER_WAIT_MS)));
  const outcome = await Promise.race([answer, deadline]);
  clearTimeout(timer);
  if (outcome !== undefined) return outcome;
  const entry = { land };
  unsettled.set(key, entry);
  let paid = false;
  // The first outcome settles the payment; a success still lands after a failure, once.
  const settle = (late: Outcome) => {
    const open = unsettled.get(key) === entry;
    if (late === undefined || paid || !(open || late === null)) return;
    if (open) unsettled.delete(key);
    paid = late === null;
    entry.land(late);
  };
  void answer.then(settle);
  status().then(settle, () => {});
  return undefined;
}

const VERIFYING = "Still being verified with your bank. You can close this window.";
const ANEW = "It may still go through. Press again to go ahead anyway.";

/**
 * One purchase's payments in a view: `wait` bounds the provider's answer,
 * `land` takes an outcome (a late one too, while this view shows the
 * purchase), `anew` guards a new payment while one is unsettled, and
 * `notice` says so.
 */
export function use_unsettled(key: string, paid: () => void, failed: (text: string) => void) {
  const land = (outcome: Outcome) => (outcome === null ? paid() : outcome && failed(outcome));
  const shown = unsettled.has(key);
  const [warned, set_warned] = useState(false);
  useEffect(() => {
    const entry = unsettled.get(key);
    if (entry) entry.land = land;
  });
  return {
    land,
    wait: ((answer, status) => within_wait(key, land, answer, status)) as Wait,
    anew: (start: () => unknown) => () => (shown && !warned ? set_warned(true) : start()),
    notice: shown && <p className="text-sm text-muted-foreground">{warned ? ANEW : VERIFYING}</p>,
  };
}

// Billable starts in flight, one per product of a project (or per report whose
// set is confirmed), shared by every dialog and every opening of one: a dialog
// opened while its start runs shows that start instead of sending another.
import { useRef, useState } from "react";
import { send_overage_needed } from "../billing/billing_events";
import { error_text } from "../native/error_text";
import type { CandidateCheck } from "../native/records";
import { NOT_ENOUGH_AGENTS, type Answers } from "./run_protocol";

/** What a start leaves for the dialog that shows it: closing, a set to wait for, or a text. */
export type StartOutcome = { kind: "close" } | { kind: "gate"; reportUuid: string } | { kind: "error"; text: string };

export const CLOSE: StartOutcome = { kind: "close" };

/** A wallet short of agents: the rail is asked for them and the dialog closes, or without a usable count it says so. */
export function short_wallet(agentsShort: unknown): StartOutcome {
  return send_overage_needed(agentsShort) ? CLOSE : { kind: "error", text: NOT_ENOUGH_AGENTS };
}

/** A start in flight and what it sent. */
export interface Start<Sent> {
  sent: Sent;
  outcome: Promise<StartOutcome>;
}

export class StartsInFlight<Sent> {
  private readonly running = new Map<string, Start<Sent>>();

  /** The start running for this project and product, if one is. */
  get(projectUuid: string, product: string): Start<Sent> | undefined {
    return this.running.get(key(projectUuid, product));
  }

  /** Sends `send` unless a start runs for this project and product; either way gives the one running. A failure is its text. */
  run(projectUuid: string, product: string, sent: Sent, send: () => Promise<StartOutcome>): Start<Sent> {
    const name = key(projectUuid, product);
    const running = this.running.get(name);
    if (running) return running;
    const outcome = send().catch((failure): StartOutcome => ({ kind: "error", text: error_text(failure) }));
    const start = { sent, outcome: outcome.finally(() => this.running.delete(name)) };
    this.running.set(name, start);
    return start;
  }

  /** Forgets every start, for tests whose native side never answers. */
  clear(): void {
    this.running.clear();
  }
}

const key = (projectUuid: string, product: string) => `${projectUuid}\n${product}`;

/** Runs started from the run dialog, by project and sku, with the answers sent. */
export const run_starts = new StartsInFlight<Answers>();

/** A comparable set as confirmed: the names kept, in the order kept, and the companies added. */
export interface SetSent {
  included: string[];
  added: CandidateCheck[];
}

/** Comparable sets being confirmed, by project and report, with the set sent. */
export const set_confirmations = new StartsInFlight<SetSent>();

/**
 * A dialog's view of a start: busy while the start it shows is in flight, and
 * the outcome applied only while the opening that shows it lasts.
 */
export function use_start_view() {
  const [busy, set_busy] = useState(false);
  const opening = useRef(0);
  return {
    busy,
    /** A new opening: no start shown so far lands in it. */
    reopen() {
      opening.current += 1;
      set_busy(false);
    },
    follow(outcome: Promise<StartOutcome>, apply: (outcome: StartOutcome) => void) {
      const shown_in = opening.current;
      set_busy(true);
      void outcome.then((settled) => {
        if (opening.current !== shown_in) return;
        set_busy(false);
        apply(settled);
      });
    },
  };
}

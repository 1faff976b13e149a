// The one guard of billable starts: a project's run of one product or of all
// its products, and a comparable set's confirmation. It outlives every view:
// a view opened while its start runs shows that start instead of sending
// another, and a start of another project, product or set is not its.
import { useRef, useState } from "react";
import { send_overage_needed } from "../billing/billing_events";
import { error_text } from "../native/error_text";
import type { CandidateCheck, RunStart } from "../native/records";
import { NOT_ENOUGH_AGENTS, type Answers } from "./run_protocol";

/** What a start leaves for the view that shows it: closing, research started, a set to wait for, or a text. */
export type StartOutcome = { kind: "close" | "started" } | { kind: "gate"; reportUuid: string } | { kind: "error"; text: string };

export const CLOSE: StartOutcome = { kind: "close" };
export const STARTED: StartOutcome = { kind: "started" };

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

  /**
   * Sends `send` unless a start runs for this project and product; either way
   * gives the one running. A reply with `ok` false is a short wallet; any other
   * is an accepted start, read by `accepted`, and nothing that reading throws
   * makes it a failure. A failed send is its text.
   */
  run(
    projectUuid: string,
    product: string,
    sent: Sent,
    send: () => Promise<unknown>,
    accepted: (reply: RunStart | null) => StartOutcome,
  ): Start<Sent> {
    const name = key(projectUuid, product);
    const running = this.running.get(name);
    if (running) return running;
    const outcome = send().then(
      (reply) => read_reply(reply as RunStart | null, accepted),
      (failure): StartOutcome => ({ kind: "error", text: error_text(failure) }),
    );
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

function read_reply(reply: RunStart | null, accepted: (reply: RunStart | null) => StartOutcome): StartOutcome {
  // A wallet short of agents: the rail is asked for them, or without a usable count the view says so.
  if (reply?.ok === false) return send_overage_needed(reply.agentsShort) ? CLOSE : { kind: "error", text: NOT_ENOUGH_AGENTS };
  try {
    return accepted(reply);
  } catch (failure) {
    // The service took the start: a part of its reply that cannot be read is absent.
    console.warn("[start]", failure);
    return STARTED;
  }
}

/** The product key of a run of every product of a project that can run. */
export const ALL_PRODUCTS = "";

/** Runs by project and sku (or all products), with the answers sent. */
export const run_starts = new StartsInFlight<Answers>();

/** A comparable set as confirmed: the names kept, in the order kept, and the companies added. */
export interface SetSent {
  included: string[];
  added: CandidateCheck[];
}

/** Comparable sets being confirmed, by project and report, with the set sent. */
export const set_confirmations = new StartsInFlight<SetSent>();

/**
 * A view of a start: busy while the start it shows is in flight, and the
 * outcome applied only while the opening that shows it lasts.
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

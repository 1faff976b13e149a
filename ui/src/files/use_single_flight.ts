import { use_busy_keys } from "../kit/use_busy_keys";

export interface SingleFlight {
  /** True while the work runs, for rendering. */
  busy: boolean;
  /** True while the work runs, known at once (before a render). */
  running: () => boolean;
  /** Runs `work` unless an earlier run has not ended yet. */
  run: (work: () => Promise<void>) => Promise<void>;
}

/** One action at a time: a second press while the first runs does nothing. */
export function use_single_flight(): SingleFlight {
  const flight = use_busy_keys();
  const running = () => flight.busy("");
  return { busy: running(), running, run: (work) => flight.run("", work) };
}

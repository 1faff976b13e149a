import { useCallback, useRef, useState } from "react";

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
  const flying = useRef(false);
  const [busy, setBusy] = useState(false);
  const running = useCallback(() => flying.current, []);
  const run = useCallback(async (work: () => Promise<void>) => {
    if (flying.current) return;
    flying.current = true;
    setBusy(true);
    try {
      await work();
    } finally {
      flying.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, running, run };
}

import { useEffect, useRef } from "react";

/**
 * Calls `tick` every `ms` while `active` holds, the first call one full
 * interval after it starts. The timer restarts only when `active` or one of
 * `restart_on` changes, never because `tick` is a new function: a poll whose
 * answers re-render the view keeps its rhythm.
 */
export function use_repeating(active: boolean, ms: number, tick: () => void, restart_on: readonly unknown[]): void {
  const latest = useRef(tick);
  useEffect(() => {
    latest.current = tick;
  });
  useEffect(() => {
    if (!active) return;
    const id = setInterval(() => latest.current(), ms);
    return () => clearInterval(id);
  }, [active, ms, ...restart_on]);
}

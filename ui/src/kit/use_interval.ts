import { useEffect, useRef } from "react";

/**
 * Calls `tick` every `ms` milliseconds while `active` holds. The timer starts
 * when `active` becomes true and stops when it turns false or the view goes;
 * a new `tick` function does not restart it, a change of one of `restart_on`
 * does (the first call then comes one full interval later).
 */
export function use_interval(tick: () => void, ms: number, active: boolean, restart_on: readonly unknown[] = []): void {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => latest.current(), ms);
    return () => clearInterval(timer);
  }, [active, ms, ...restart_on]);
}

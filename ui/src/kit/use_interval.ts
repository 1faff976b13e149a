import { useEffect, useRef } from "react";

/**
 * Calls `tick` every `ms` milliseconds while `active` holds. The timer starts
 * when `active` becomes true and stops when it turns false or the view goes;
 * a new `tick` function does not restart it.
 */
export function use_interval(tick: () => void, ms: number, active: boolean): void {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => latest.current(), ms);
    return () => clearInterval(timer);
  }, [active, ms]);
}

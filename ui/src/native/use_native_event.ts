import { useEffect, useRef, type DependencyList } from "react";
import type { Unsubscribe } from "./ipc";

/**
 * Hears a native event while the component is shown (re-subscribing when
 * `deps` change). Calls that arrive after the end are dropped, and a
 * subscription that is confirmed only after the end is ended at once.
 */
export function use_native_event<A extends unknown[]>(
  listen: (callback: (...args: A) => void) => Promise<Unsubscribe>,
  handler: (...args: A) => void,
  deps: DependencyList,
): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let ended = false;
    let unsubscribe: Unsubscribe | null = null;
    listen((...args) => {
      if (!ended) latest.current(...args);
    }).then(
      (stop) => {
        if (ended) void stop().catch(() => undefined);
        else unsubscribe = stop;
      },
      (error: unknown) => console.error("[events] subscription failed:", error),
    );
    return () => {
      ended = true;
      if (unsubscribe) void unsubscribe().catch(() => undefined);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
}

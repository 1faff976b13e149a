import { useEffect, useRef } from "react";
import type { Unsubscribe } from "../native/ipc";

/**
 * Hears a native event from the moment the view is shown until it goes. A
 * subscription confirmed after the view has gone is ended at once; one that
 * fails leaves the view without the event, silently. A new `hear` function
 * does not subscribe again.
 */
export function use_native_event<T>(
  listen: (callback: (payload: T) => void) => Promise<Unsubscribe>,
  hear: (payload: T) => void,
): void {
  const latest = useRef(hear);
  latest.current = hear;
  useEffect(() => {
    let ended = false;
    let stop: Unsubscribe | null = null;
    listen((payload) => {
      if (!ended) latest.current(payload);
    }).then(
      (unsubscribe) => {
        if (ended) void unsubscribe().catch(() => {});
        else stop = unsubscribe;
      },
      () => {},
    );
    return () => {
      ended = true;
      if (stop) void stop().catch(() => {});
    };
  }, [listen]);
}

import { useCallback, useRef } from "react";

/**
 * Numbers calls of one kind: `begin(key)` marks a new call and returns a
 * check that holds only while no later call has begun and `is_current(key)`
 * still holds, so of overlapping calls only the newest answer is used.
 */
export function use_latest_only(is_current: (key: string) => boolean): (key: string) => () => boolean {
  const counter = useRef(0);
  return useCallback(
    (key: string) => {
      const mine = ++counter.current;
      return () => is_current(key) && counter.current === mine;
    },
    [is_current],
  );
}

import { useCallback, useEffect, useRef, type RefObject } from "react";

/** False once the component has unmounted: late answers are dropped then. */
export function use_mounted(): RefObject<boolean> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

/**
 * Numbers calls of one kind: `begin()` marks a new call and returns a check
 * that holds only while no later call has begun and the component is mounted,
 * so of overlapping calls only the newest answer is used.
 */
export function use_latest_only(): () => () => boolean {
  const mounted = use_mounted();
  const counter = useRef(0);
  return useCallback(() => {
    const mine = ++counter.current;
    return () => mounted.current && counter.current === mine;
  }, [mounted]);
}

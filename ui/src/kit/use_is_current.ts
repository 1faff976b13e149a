import { useCallback, useEffect, useRef } from "react";

/**
 * For answers that arrive late: tells whether the component is still shown
 * and still shows `key` (a project, a document). Keys compare by value.
 */
export function use_is_current(key: string): (candidate: string) => boolean {
  const latest = useRef(key);
  const shown = useRef(true);
  latest.current = key;
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return useCallback((candidate: string) => shown.current && latest.current === candidate, []);
}

import { useRef, useState } from "react";

/**
 * Work marked busy under a key (a row, a document) until it settles. A start
 * under a key still busy is ignored, even a second press within one frame.
 */
export function use_busy_keys() {
  const keys = useRef(new Set<string>()).current;
  const [, redraw] = useState(0);
  const mark = (key: string, on: boolean) => {
    keys[on ? "add" : "delete"](key);
    redraw((n) => n + 1);
  };
  return {
    busy: (key: string) => keys.has(key),
    run(key: string, work: () => Promise<unknown>) {
      if (keys.has(key)) return;
      mark(key, true);
      void work().finally(() => mark(key, false));
    },
  };
}

import { useRef, useState } from "react";

/**
 * Work marked busy under a key (a row, a document) until it settles. A start
 * under a key still busy is ignored, even a second press within one frame;
 * `busy` is known at once, before a render.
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
    async run(key: string, work: () => Promise<unknown>): Promise<void> {
      if (keys.has(key)) return;
      mark(key, true);
      try {
        await work();
      } finally {
        mark(key, false);
      }
    },
  };
}

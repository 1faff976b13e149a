import { useReducer, useState } from "react";

/** Work in flight, marked under a key (a row, a document; one key when none is named). */
export type Busy = ReturnType<typeof use_busy>;

/**
 * Marks work busy under its key until it settles. A start under a key still
 * busy is ignored, even a second press within one frame: `busy` is known at
 * once, before a render.
 */
export function use_busy() {
  const [keys] = useState(() => new Set<string>());
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  return {
    busy: (key = "") => keys.has(key),
    async run(work: () => Promise<unknown>, key = ""): Promise<void> {
      if (keys.has(key)) return;
      keys.add(key);
      redraw();
      try {
        await work();
      } finally {
        keys.delete(key);
        redraw();
      }
    },
  };
}

import { useEffect, useState } from "react";
import { render_markdown } from "./render_markdown";

export const RENDER_INTERVAL_MS = 120;

interface Rendered {
  text: string;
  html: string;
  /** When `html` was rendered, on the monotonic clock (a wall-clock change moves nothing). */
  at: number;
}

const rendered_now = (text: string, previous_at = Number.NEGATIVE_INFINITY): Rendered =>
  text ? { text, html: render_markdown(text), at: performance.now() } : { text, html: "", at: previous_at };

/**
 * Renders a growing Markdown text at most once per interval: a change soon
 * after the last render is rendered, newest text only, when the interval has
 * passed. A text that is due (the first, or one after a quiet interval) is
 * rendered in the same pass that brings it, so it is in the page with that
 * render. An empty text clears at once and drops a scheduled render, as does
 * the unmount.
 */
export function use_throttled_markdown(text: string): string {
  const [rendered, set_rendered] = useState(() => rendered_now(text));
  let shown = rendered;
  if (text !== rendered.text && (!text || performance.now() - rendered.at >= RENDER_INTERVAL_MS)) {
    shown = rendered_now(text, rendered.at);
    set_rendered(shown);
  }
  useEffect(() => {
    if (text === shown.text) return;
    const timer = setTimeout(() => set_rendered(rendered_now(text)), shown.at + RENDER_INTERVAL_MS - performance.now());
    return () => clearTimeout(timer);
  }, [text, shown]);
  return shown.html;
}

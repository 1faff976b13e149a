import { useEffect, useRef, useState } from "react";
import { render_markdown } from "../markdown/render_markdown";

export const RENDER_INTERVAL_MS = 120;

/**
 * Renders a growing Markdown text at most once per interval: a change soon
 * after the last render is rendered, newest text only, when the interval has
 * passed. An empty text clears at once and drops a scheduled render, as does
 * the unmount.
 */
export function use_throttled_markdown(text: string): string {
  const [html, set_html] = useState("");
  const last_render = useRef(Number.NEGATIVE_INFINITY);
  useEffect(() => {
    if (!text) {
      set_html("");
      return;
    }
    const render = () => {
      last_render.current = Date.now();
      set_html(render_markdown(text));
    };
    const wait = last_render.current + RENDER_INTERVAL_MS - Date.now();
    if (wait <= 0) {
      render();
      return;
    }
    const timer = setTimeout(render, wait);
    return () => clearTimeout(timer);
  }, [text]);
  return html;
}

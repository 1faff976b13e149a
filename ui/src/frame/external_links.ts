import { useEffect } from "react";
import { open_external } from "../native/command_bindings";

/**
 * The page never navigates its own window away: a click on an http(s) link
 * is stopped here and the address goes to the system browser. A click that
 * a component already handled (default prevented) is left to it.
 */
export function handle_link_click(event: MouseEvent): void {
  if (event.defaultPrevented || event.button !== 0) return;
  const target = event.target;
  if (!(target instanceof Element)) return;
  const link = target.closest("a[href]");
  if (!(link instanceof HTMLAnchorElement)) return;
  let url: URL;
  try {
    url = new URL(link.href);
  } catch {
    return;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return;
  event.preventDefault();
  open_external(url.href).catch(() => {});
}

export function use_external_links(): void {
  useEffect(() => {
    document.addEventListener("click", handle_link_click);
    return () => document.removeEventListener("click", handle_link_click);
  }, []);
}

import { useEffect } from "react";
import { open_external } from "../native/command_bindings";

/**
 * The page never navigates its own window away: a click on an http(s) link
 * is stopped here and the address goes to the system browser; a click on any
 * other link (relative, mailto:, the page's own scheme) is stopped and opens
 * nothing. A click that a component already handled (default prevented) is
 * left to it.
 */
export function handle_link_click(event: MouseEvent): void {
  if (event.defaultPrevented || event.button !== 0) return;
  const target = event.target;
  if (!(target instanceof Element)) return;
  const link = target.closest("a[href]");
  if (!(link instanceof HTMLAnchorElement)) return;
  event.preventDefault();
  let url: URL;
  try {
    url = new URL(link.href);
  } catch {
    return;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return;
  // A relative link resolves to the page's own address: not a web page to open.
  if (url.origin === window.location.origin) return;
  open_external(url.href).catch(() => {});
}

export function use_external_links(): void {
  useEffect(() => {
    document.addEventListener("click", handle_link_click);
    return () => document.removeEventListener("click", handle_link_click);
  }, []);
}

import { describe, expect, it } from "vitest";
import { handle_link_click } from "./external_links";
import { install_fake_native, flush } from "../test/fake_native";

function click(href: string, { prevented = false, inner = false } = {}) {
  const link = document.createElement("a");
  link.setAttribute("href", href);
  link.innerHTML = inner ? "<strong>label</strong>" : "label";
  document.body.append(link);
  if (prevented) link.addEventListener("click", (e) => e.preventDefault());
  const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
  const target = inner ? link.firstElementChild! : link;
  // jsdom cannot navigate; the last listener keeps it from trying, after
  // noting whether the handler stopped the link itself.
  let stopped = false;
  const stop = (e: Event) => {
    stopped = e.defaultPrevented;
    e.preventDefault();
  };
  document.addEventListener("click", handle_link_click);
  window.addEventListener("click", stop);
  target.dispatchEvent(event);
  document.removeEventListener("click", handle_link_click);
  window.removeEventListener("click", stop);
  link.remove();
  return { defaultPrevented: stopped };
}

describe("links in rendered content", () => {
  it.each([
    { href: "https://example.test/a?b=1", opened: "https://example.test/a?b=1" },
    { href: "http://example.test", opened: "http://example.test/" },
    { href: "HTTPS://Example.test/X", opened: "https://example.test/X" },
  ])("$href goes to the browser", async ({ href, opened }) => {
    const native = install_fake_native();
    const event = click(href, { inner: true });
    expect(event.defaultPrevented).toBe(true);
    expect(native.calls).toEqual([{ name: "open_external", args: { url: opened } }]);
    native.fail("open_external", "Command open_external not found");
    await flush();
  });

  it.each([
    { href: "mailto:a@example.test" },
    { href: "vaxel-app://localhost/index.html#section" },
    { href: "/briefs/ports" },
    { href: "pages/cited-page" },
    { href: "#c1" },
    { href: "javascript:alert(1)" },
  ])("$href is stopped and opens nothing", ({ href }) => {
    const native = install_fake_native();
    const event = click(href);
    expect(event.defaultPrevented).toBe(true);
    expect(native.calls).toEqual([]);
  });

  it("a click a component already handled is left to it", () => {
    const native = install_fake_native();
    click("https://example.test", { prevented: true });
    expect(native.calls).toEqual([]);
  });
});

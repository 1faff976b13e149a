import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { install_fake_native, flush, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { MonitorsPopover } from "./MonitorsPopover";

const cite = (url: string, title?: string) => ({ url, title });
const NEWS = {
  uuid: "e2",
  eventDate: "2026-06-02",
  content: "Acme wins a port contract",
  confidence: "high",
  reasoning: "Named in the port's notice.",
  citations: [cite("https://port.example/notice"), cite("https://news.example/a", "Harbour News"), cite("https://wire.example/b")],
};
const OLDER = { uuid: "e1", eventDate: "2026-06-01", content: "Acme hires a CFO" };
const monitors = (...events: object[]) => ({ items: [{ status: "active", recentEvents: events }] });

async function settle() {
  await act(async () => {
    await flush();
  });
}

async function answer(native: FakeNative, value: unknown) {
  await act(async () => {
    native.answer("project_monitors", value);
    await flush();
  });
}

function bell() {
  return screen.getByRole("button", { name: /^Monitors/ });
}

async function toggle() {
  await act(async () => {
    fireEvent.click(bell());
    await flush();
  });
}

const shown_events = () => [...document.querySelectorAll("[data-event-uuid]")].map((li) => li.getAttribute("data-event-uuid"));

// Popovers open through several renders; a busy machine needs more than the default time.
describe("MonitorsPopover", { timeout: 20_000 }, () => {
  it.each(ODD_LISTS)("monitors, their news and its sources given $odd: the news that are objects show", async ({ list, kept }) => {
    const news = { ...OLDER, citations: list(cite("https://news.example/a", "Harbour News")) };
    const answered = { items: list({ status: "active", recentEvents: list(news) }) };
    // The cache holds what was answered before, as it came.
    window.localStorage.setItem("vaxel.monitors.p", JSON.stringify(answered.items));
    const native = install_fake_native();
    render(<MonitorsPopover projectUuid="p" />);
    await toggle();
    expect(shown_events()).toEqual(kept ? ["e1"] : []);
    await answer(native, answered);
    expect(shown_events()).toEqual(kept ? ["e1"] : []);
    // Its one source makes the news a link.
    expect(screen.queryAllByRole("link", { name: "Acme hires a CFO" }).length).toBe(kept ? 1 : 0);
  });

  it("shows the cached news at once, refreshes, and puts the dot away once opened", async () => {
    window.localStorage.setItem("vaxel.monitors.p", JSON.stringify([{ status: "active", recentEvents: [OLDER] }]));
    const native = install_fake_native();
    render(<MonitorsPopover projectUuid="p" />);
    await settle();
    expect(native.calls.find((c) => c.name === "project_monitors")?.args).toEqual({ projectUuid: "p" });
    expect(bell().getAttribute("aria-label")).toBe("Monitors — new activity");
    expect(bell().getAttribute("title")).toBe("Monitors");
    await toggle();
    expect(shown_events()).toEqual(["e1"]);
    expect(window.localStorage.getItem("vaxel.monitors.seen.p")).toBe("e1");
    expect(bell().getAttribute("aria-label")).toBe("Monitors");

    // A refresh that brings only older news leaves the dot away; newer news brings it back.
    await answer(native, monitors(OLDER, { uuid: "e0", eventDate: "2026-01-01", content: "old" }));
    expect(bell().getAttribute("aria-label")).toBe("Monitors");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
      await flush();
    });
    expect(screen.getByRole("button", { name: "Refresh" })).toHaveProperty("disabled", true);
    await answer(native, monitors(OLDER, NEWS));
    expect(bell().getAttribute("aria-label")).toBe("Monitors — new activity");
  });

  it("opening an empty list changes nothing; a new project reads its own marker", async () => {
    window.localStorage.setItem("vaxel.monitors.seen.q", "e2");
    const native = install_fake_native();
    const view = render(<MonitorsPopover projectUuid="p" />);
    await settle();
    await toggle();
    expect(screen.getByText("Loading…")).toBeTruthy();
    await answer(native, { items: [] });
    expect(screen.getByText("News and announcements about this project's company appear here as they happen.")).toBeTruthy();
    await toggle();
    await toggle();
    expect(window.localStorage.getItem("vaxel.monitors.seen.p")).toBeNull();
    await toggle();
    view.rerender(<MonitorsPopover projectUuid="q" />);
    await settle();
    await answer(native, monitors(NEWS));
    expect(bell().getAttribute("aria-label")).toBe("Monitors");
  });

  it("leaves monitors being set up out of the cache, so an unreachable service shows only the others", async () => {
    const native = install_fake_native();
    const first = render(<MonitorsPopover projectUuid="p" />);
    await settle();
    await answer(native, { items: [{ status: "creating", recentEvents: [NEWS] }, { status: "active", recentEvents: [OLDER] }] });
    await toggle();
    expect(shown_events()).toEqual(["e2", "e1"]);
    first.unmount();

    render(<MonitorsPopover projectUuid="p" />);
    await settle();
    await act(async () => {
      native.fail("project_monitors", "request failed: offline");
      await flush();
    });
    await toggle();
    expect(shown_events()).toEqual(["e1"]);
    expect(screen.getByText("request failed: offline")).toBeTruthy();
  });

  it("keeps the list on screen with the error when a refresh fails, until one succeeds", async () => {
    const native = install_fake_native();
    render(<MonitorsPopover projectUuid="p" />);
    await settle();
    await answer(native, monitors(OLDER));
    await toggle();
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await act(async () => {
      native.fail("project_monitors", "/v1/projects/monitors/list returned 500");
      await flush();
    });
    expect(shown_events()).toEqual(["e1"]);
    expect(screen.getByText("/v1/projects/monitors/list returned 500")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await answer(native, monitors(OLDER));
    expect(screen.queryByText("/v1/projects/monitors/list returned 500")).toBeNull();
  });

  it("shows only the latest refresh's answer when projects change A → B → A, and caches only the latest of each", async () => {
    const native = install_fake_native();
    const view = render(<MonitorsPopover projectUuid="a" />);
    await settle();
    view.rerender(<MonitorsPopover projectUuid="b" />);
    await settle();
    view.rerender(<MonitorsPopover projectUuid="a" />);
    await settle();
    await toggle();
    await answer(native, monitors({ uuid: "first-a", content: "stale" }));
    await answer(native, monitors({ uuid: "of-b", content: "b" }));
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(window.localStorage.getItem("vaxel.monitors.a")).toBeNull();
    expect(JSON.parse(window.localStorage.getItem("vaxel.monitors.b")!)[0].recentEvents[0].uuid).toBe("of-b");
    await answer(native, monitors({ uuid: "last-a", content: "fresh" }));
    expect(shown_events()).toEqual(["last-a"]);
    expect(screen.getByRole("button", { name: "Refresh" })).toHaveProperty("disabled", false);
  });

  it("writes nothing after it has gone", async () => {
    const native = install_fake_native();
    const view = render(<MonitorsPopover projectUuid="p" />);
    await settle();
    view.unmount();
    await answer(native, monitors(NEWS));
    expect(window.localStorage.getItem("vaxel.monitors.p")).toBeNull();
  });

  it("shows an event's sources and opens every link in the system browser only", async () => {
    const native = install_fake_native();
    native.auto.set("open_external", () => Promise.reject("refused"));
    render(<MonitorsPopover projectUuid="p" />);
    await settle();
    const bare = { uuid: "e3", eventDate: "2026-06-01", content: "No source" };
    const single = { uuid: "e4", eventDate: "2026-05-01", content: "One source", citations: [cite("javascript:alert(1)")] };
    const odd = { uuid: "e5", eventDate: "2026-04-01", content: "<b>odd</b>", citations: [cite("x"), cite("a b/c")] };
    await answer(native, monitors(NEWS, bare, single, odd));
    await toggle();

    const block = (uuid: string) => within(document.querySelector(`[data-event-uuid="${uuid}"]`) as HTMLElement);
    expect(block("e2").getByRole("link", { name: "Acme wins a port contract" }).getAttribute("href")).toBe("https://port.example/notice");
    expect(block("e2").getAllByRole("link").map((a) => a.textContent)).toEqual(["Acme wins a port contract", "Harbour News", "wire.example"]);
    expect(block("e2").getAllByRole("presentation").map((img) => img.getAttribute("src"))).toEqual([
      `${__FAVICON_SERVICE__}/ip3/news.example.ico`,
      `${__FAVICON_SERVICE__}/ip3/wire.example.ico`,
    ]);
    expect(block("e3").queryAllByRole("link")).toHaveLength(0);
    expect(block("e3").getByText("No source")).toBeTruthy();
    expect(block("e4").getAllByRole("link")).toHaveLength(1);
    expect(block("e3").queryByRole("button", { name: "Why this was flagged" })).toBeNull();
    // Service texts are text: no markup is made of them; an unparsable address shows itself.
    expect(block("e5").getByRole("link", { name: "<b>odd</b>" })).toBeTruthy();
    expect(block("e5").getByRole("link", { name: "a b/c" })).toBeTruthy();

    for (const [uuid, name] of [["e2", "Harbour News"], ["e4", "One source"]]) {
      const link = block(uuid).getByRole("link", { name });
      const click = new MouseEvent("click", { bubbles: true, cancelable: true });
      await act(async () => {
        link.dispatchEvent(click);
        await flush();
      });
      expect(click.defaultPrevented).toBe(true);
    }
    expect(native.calls.filter((c) => c.name === "open_external").map((c) => c.args)).toEqual([
      { url: "https://news.example/a" },
      { url: "javascript:alert(1)" },
    ]);
    expect(window.location.href).toBe("http://localhost:3000/");

    await act(async () => {
      fireEvent.click(block("e2").getByRole("button", { name: "Why this was flagged" }));
      await flush();
    });
    expect(screen.getByText("high confidence")).toBeTruthy();
    expect(screen.getByText("Named in the port's notice.")).toBeTruthy();
  });
});

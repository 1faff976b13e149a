import { describe, expect, it, vi } from "vitest";
import {
  favicon_url,
  flatten_monitor_events,
  read_cached_monitors,
  read_seen_marker,
  save_cached_monitors,
  save_seen_marker,
} from "./monitor_news";

const ev = (uuid: string, eventDate?: string) => ({ uuid, eventDate });

describe("flatten_monitor_events", () => {
  it("keeps none as none", () => {
    expect(flatten_monitor_events(null)).toBeNull();
  });

  it("sorts newest date text first and keeps the answer's order among equal dates", () => {
    const monitors = [
      { status: "active", recentEvents: [ev("a1", "2026-05-01"), ev("a2", "2026-06-01")] },
      { status: "creating", recentEvents: [ev("b1", "2026-05-01"), ev("b2")] },
      { status: "active" },
      { status: "active", recentEvents: [ev("c1", "2026-05-01")] },
    ];
    expect(flatten_monitor_events(monitors)!.map((e) => e.uuid)).toEqual(["a2", "a1", "b1", "c1", "b2"]);
  });
});

describe("favicon_url", () => {
  it.each([
    ["https://www.example.com/a/b?c#d", "www.example.com"],
    ["http://[2001:db8::1]:8080/x", "%5B2001%3Adb8%3A%3A1%5D"],
    ["a b/c?d#e", "a%20b%2Fc%3Fd%23e"],
    ["https://münchen.example/", "xn--mnchen-3ya.example"],
  ])("%s", (url, host) => {
    expect(favicon_url(url)).toBe(`${__FAVICON_SERVICE__}/ip3/${host}.ico`);
  });

  it("uses the favicon service of the build settings", () => {
    expect(__FAVICON_SERVICE__).toMatch(/^https:\/\/[^/]+$/);
  });
});

describe("monitor storage", () => {
  it("stores the answer without the monitors still being set up", () => {
    save_cached_monitors("p", [{ status: "creating", recentEvents: [ev("x")] }, { status: "active", recentEvents: [ev("y")] }]);
    expect(read_cached_monitors("p")).toEqual([{ status: "active", recentEvents: [ev("y")] }]);
    expect(read_cached_monitors("other")).toBeNull();
  });

  it.each([["{not json"], ['{"items": []}'], ['"text"']])("counts a stored %s as none", (text) => {
    window.localStorage.setItem("vaxel.monitors.p", text);
    expect(read_cached_monitors("p")).toBeNull();
  });

  it("removes the key when a write fails, and swallows failures of the marker", () => {
    window.localStorage.setItem("vaxel.monitors.p", "[]");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    save_cached_monitors("p", [{ status: "active" }]);
    expect(window.localStorage.getItem("vaxel.monitors.p")).toBeNull();
    expect(() => save_seen_marker("p", "e1")).not.toThrow();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(read_seen_marker("p")).toBeNull();
    expect(read_cached_monitors("p")).toBeNull();
  });

  it("keeps the seen marker as plain text per project", () => {
    save_seen_marker("p", "e1");
    expect(window.localStorage.getItem("vaxel.monitors.seen.p")).toBe("e1");
    expect(read_seen_marker("q")).toBeNull();
  });
});

import { describe, expect, it, vi } from "vitest";
import {
  DAILY_BRIEF_OPEN_KEY,
  PINNED_PROJECTS_KEY,
  load_daily_brief_open,
  load_pinned_projects,
  save_daily_brief_open,
  save_pinned_projects,
} from "./rail_storage";

describe("pinned projects in storage", () => {
  it.each([
    { stored: null, pinned: [] },
    { stored: '{"u1":true}', pinned: [] },
    { stored: "not json", pinned: [] },
    { stored: '"u1"', pinned: [] },
    { stored: "null", pinned: [] },
    { stored: "[]", pinned: [] },
    { stored: '["u1",7,"u2","u1"]', pinned: ["u1", "u2"] },
    { stored: '["b","a",null,{"x":1},"c"]', pinned: ["b", "a", "c"] },
  ])("$stored gives $pinned", ({ stored, pinned }) => {
    if (stored !== null) window.localStorage.setItem(PINNED_PROJECTS_KEY, stored);
    expect([...load_pinned_projects()]).toEqual(pinned);
  });

  it("keeps pinning order when saving", () => {
    window.localStorage.setItem(PINNED_PROJECTS_KEY, '["u1",7,"u2","u1"]');
    const pinned = load_pinned_projects();
    pinned.add("u3");
    save_pinned_projects(pinned);
    expect(window.localStorage.getItem(PINNED_PROJECTS_KEY)).toBe('["u1","u2","u3"]');
  });

  it("storage failures give nothing pinned and skip the write", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(load_pinned_projects().size).toBe(0);
    expect(() => save_pinned_projects(new Set(["u1"]))).not.toThrow();
  });
});

describe("Daily Brief section flag", () => {
  it.each([
    { stored: null, open: true },
    { stored: "true", open: true },
    { stored: "false", open: false },
    { stored: "FALSE", open: true },
    { stored: "0", open: true },
    { stored: " false", open: true },
    { stored: "", open: true },
  ])("$stored means open = $open", ({ stored, open }) => {
    if (stored !== null) window.localStorage.setItem(DAILY_BRIEF_OPEN_KEY, stored);
    expect(load_daily_brief_open()).toBe(open);
  });

  it("writes true or false and reads open when storage throws", () => {
    save_daily_brief_open(false);
    expect(window.localStorage.getItem(DAILY_BRIEF_OPEN_KEY)).toBe("false");
    save_daily_brief_open(true);
    expect(window.localStorage.getItem(DAILY_BRIEF_OPEN_KEY)).toBe("true");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(load_daily_brief_open()).toBe(true);
  });
});

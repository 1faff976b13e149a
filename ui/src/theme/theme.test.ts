import { describe, expect, it, vi } from "vitest";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { apply_theme, read_theme_preference, resolve_theme, store_theme_preference, watch_system_theme } from "./theme";

// The inline script exactly as index.html carries it (its hash goes into the policy).
const html = readFileSync(resolve(__dirname, "../../index.html"), "utf8");
const inline_scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
const PRE_PAINT = inline_scripts[0];

type System = "dark" | "light" | "throws" | "missing";

function set_system(system: System) {
  const listeners = new Set<() => void>();
  const state = { dark: system === "dark" };
  if (system === "missing") {
    vi.stubGlobal("matchMedia", undefined);
  } else {
    vi.stubGlobal(
      "matchMedia",
      vi.fn((query: string) => {
        if (system === "throws") throw new Error("no media queries");
        return {
          get matches() {
            return query === "(prefers-color-scheme: dark)" && state.dark;
          },
          addEventListener: (_: string, fn: () => void) => listeners.add(fn),
          removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
        };
      }),
    );
  }
  return {
    switch_to(dark: boolean) {
      state.dark = dark;
      for (const fn of [...listeners]) fn();
    },
    listeners,
  };
}

function set_stored(value: string | null | "throws") {
  if (value === "throws") {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
  } else if (value !== null) {
    window.localStorage.setItem("vaxel.theme", value);
  }
}

const STORED = [null, "light", "dark", "Dark", "auto", "system", "", "throws"] as const;
const SYSTEMS: System[] = ["dark", "light", "throws", "missing"];

function expected(stored: (typeof STORED)[number], system: System): "light" | "dark" {
  if (stored === "light" || stored === "dark") return stored;
  return system === "dark" ? "dark" : "light";
}

describe("theme resolution", () => {
  it("index.html holds exactly one inline script, without eval", () => {
    expect(inline_scripts).toHaveLength(1);
    expect(PRE_PAINT).not.toMatch(/eval|Function\(/);
  });

  const rows = STORED.flatMap((stored) => SYSTEMS.map((system) => ({ stored, system, want: expected(stored, system) })));

  it.each(rows)("stored $stored with system $system gives $want in both the pre-paint script and the module", ({ stored, system, want }) => {
    set_system(system);
    set_stored(stored);
    new Function(PRE_PAINT)();
    expect(document.documentElement.getAttribute("data-theme")).toBe(want);

    document.documentElement.removeAttribute("data-theme");
    expect(resolve_theme(read_theme_preference())).toBe(want);
    apply_theme(read_theme_preference());
    expect(document.documentElement.getAttribute("data-theme")).toBe(want);
    vi.unstubAllGlobals();
  });
});

describe("theme preference storage", () => {
  it.each([
    { choice: "system", stored: null },
    { choice: "dark", stored: "dark" },
    { choice: "light", stored: "light" },
  ] as const)("choosing $choice stores $stored", ({ choice, stored }) => {
    window.localStorage.setItem("vaxel.theme", "dark");
    store_theme_preference(choice);
    expect(window.localStorage.getItem("vaxel.theme")).toBe(stored);
  });

  it("a storage failure while storing is ignored", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => store_theme_preference("dark")).not.toThrow();
  });

  it("watching follows system changes until unsubscribed, and is a no-op without media queries", () => {
    const system = set_system("light");
    const seen = vi.fn();
    const stop = watch_system_theme(seen);
    system.switch_to(true);
    expect(seen).toHaveBeenCalledTimes(1);
    stop();
    system.switch_to(false);
    expect(seen).toHaveBeenCalledTimes(1);
    expect(system.listeners.size).toBe(0);
    vi.unstubAllGlobals();

    set_system("missing");
    expect(() => watch_system_theme(seen)()).not.toThrow();
    vi.unstubAllGlobals();
  });
});

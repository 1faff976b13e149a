import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { RENDER_INTERVAL_MS, use_throttled_markdown } from "./use_throttled_markdown";

const HOUR_MS = 3_600_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-10T15:30:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("throttled markdown", () => {
  it.each([
    { name: "set back an hour", shift: -HOUR_MS },
    { name: "set forward an hour", shift: HOUR_MS },
    { name: "left alone", shift: 0 },
  ])("with the wall clock $name while streaming, the next text shows after the interval", ({ shift }) => {
    const { result, rerender } = renderHook(({ text }) => use_throttled_markdown(text), { initialProps: { text: "One" } });
    act(() => vi.advanceTimersByTime(50));
    vi.setSystemTime(Date.now() + shift);
    rerender({ text: "One two" });
    expect(result.current).not.toContain("One two");
    act(() => vi.advanceTimersByTime(RENDER_INTERVAL_MS - 50));
    expect(result.current).toContain("One two");
  });
});

import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster, toast } from "./Toaster";

const toasts = () => [...document.querySelectorAll<HTMLElement>('[data-slot="toast"]')];
const area = () => screen.getByRole("region", { name: "Notifications alt+T" });

// Toasts arrive through a subscription and leave after a timer and a short exit.
async function raise(kind: "success" | "error", text: string) {
  await act(async () => toast[kind](text));
}
async function pass(ms: number) {
  await act(async () => void vi.advanceTimersByTime(ms));
}

describe("Toaster", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("shows each toast's text with its kind in a polite live region, newest first", async () => {
    render(<Toaster />);
    expect(area().getAttribute("aria-live")).toBe("polite");
    expect(toasts()).toHaveLength(0);
    await raise("success", "Payment method removed");
    await raise("error", "Couldn't open the receipt: offline");
    expect(toasts().map((entry) => [entry.textContent, entry.dataset.type, entry.dataset.front])).toEqual([
      ["Couldn't open the receipt: offline", "error", "true"],
      ["Payment method removed", "success", "false"],
    ]);
    expect(area().textContent).toContain("Payment method removed");
  });

  it("removes a toast four seconds after it appears", async () => {
    render(<Toaster />);
    await raise("success", "Saved");
    await pass(3900);
    expect(toasts()).toHaveLength(1);
    await pass(100);
    expect(toasts()[0].dataset.removed).toBe("true");
    await pass(200);
    expect(toasts()).toHaveLength(0);
  });

  it("holds the time while the pointer is over the area and resumes with what was left", async () => {
    render(<Toaster />);
    await raise("success", "Saved");
    await pass(3000);
    fireEvent.mouseEnter(document.querySelector('[data-slot="toaster"]')!);
    await pass(10_000);
    expect(toasts()[0].dataset.removed).toBe("false");
    fireEvent.mouseLeave(document.querySelector('[data-slot="toaster"]')!);
    await pass(900);
    expect(toasts()[0].dataset.removed).toBe("false");
    await pass(100);
    expect(toasts()[0].dataset.removed).toBe("true");
  });

  it("shows the newest three and keeps the older ones out of sight", async () => {
    render(<Toaster />);
    for (const text of ["one", "two", "three", "four"]) await raise("success", text);
    expect(toasts().map((entry) => [entry.textContent, entry.dataset.visible])).toEqual([
      ["four", "true"],
      ["three", "true"],
      ["two", "true"],
      ["one", "false"],
    ]);
  });

  it.each([
    ["a swipe to the right", { clientX: 60, clientY: 0 }, true],
    ["a swipe down", { clientX: 0, clientY: 60 }, true],
    ["a short slow drag", { clientX: 20, clientY: 0 }, false],
    ["a swipe to the left", { clientX: -60, clientY: 0 }, false],
  ])("%s dismisses: %s", async (_name, end, dismissed) => {
    render(<Toaster />);
    await raise("success", "Saved");
    const [entry] = toasts();
    fireEvent.pointerDown(entry, { clientX: 0, clientY: 0, button: 0 });
    await pass(1000);
    fireEvent.pointerMove(entry, { clientX: Math.sign(end.clientX) * 2, clientY: Math.sign(end.clientY) * 2 });
    fireEvent.pointerMove(entry, end);
    fireEvent.pointerUp(entry, end);
    expect(entry.dataset.removed).toBe(String(dismissed));
    expect(entry.dataset.swipeOut).toBe(String(dismissed));
  });

  it("drops toasts raised while no area is mounted", async () => {
    await raise("success", "Nobody sees this");
    render(<Toaster />);
    expect(toasts()).toHaveLength(0);
  });

  it("alt+T moves the focus to the toasts, and Escape folds them again", async () => {
    render(<Toaster />);
    await raise("success", "one");
    await raise("success", "two");
    await act(async () => void fireEvent.keyDown(document, { altKey: true, code: "KeyT" }));
    const list = document.querySelector('[data-slot="toaster"]')!;
    expect(document.activeElement).toBe(list);
    expect(toasts()[0].dataset.expanded).toBe("true");
    await act(async () => void fireEvent.keyDown(document, { code: "Escape" }));
    expect(toasts()[0].dataset.expanded).toBe("false");
  });
});

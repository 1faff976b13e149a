import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen } from "@testing-library/react";

// A frame that fails while drawing, as an unreadable reply once made it.
vi.mock("./frame/AppShell", () => ({
  AppShell: () => {
    throw new Error("odd reply");
  },
}));

describe("the page's root", () => {
  it("shows a message with a way to reload in place of a frame that failed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const reload = vi.fn();
    vi.stubGlobal("location", { reload });
    document.body.innerHTML = '<div id="root"></div>';
    await act(async () => {
      await import("./main");
    });
    expect(screen.getByRole("alert").textContent).toContain("The window stopped working.");
    fireEvent.click(screen.getByRole("button", { name: "Reload" }));
    expect(reload).toHaveBeenCalledOnce();
    vi.unstubAllGlobals();
  });
});

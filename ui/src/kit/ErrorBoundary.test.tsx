import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ErrorBoundary } from "./ErrorBoundary";

let broken = true;
function Fragile({ label }: { label: string }) {
  if (broken) throw new Error("odd reply");
  return <p>{label} works</p>;
}

function page(resetKey = "a") {
  return (
    <>
      <button type="button">Rail</button>
      <ErrorBoundary resetKey={resetKey}>
        <Fragile label="Panel" />
      </ErrorBoundary>
      <p>Header stays</p>
    </>
  );
}

describe("error boundary", () => {
  it("shows an error line in place of a failing part and keeps the rest", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    broken = true;
    render(page());
    expect(screen.getByRole("alert").textContent).toContain("This part of the window stopped working.");
    expect(screen.getByText("Header stays")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Rail" })).toBeTruthy();
  });

  type Rerender = (ui: ReactNode) => void;
  it.each([
    { name: "Try again", recover: () => fireEvent.click(screen.getByRole("button", { name: "Try again" })) },
    { name: "another key", recover: (rerender: Rerender) => rerender(page("b")) },
  ])("$name shows the part again", ({ recover }) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    broken = true;
    const { rerender } = render(page());
    broken = false;
    recover(rerender);
    expect(screen.getByText("Panel works")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

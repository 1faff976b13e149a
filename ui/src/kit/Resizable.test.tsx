import { describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ResizableHandle, ResizablePanel, ResizablePanelGroup, move_border } from "./Resizable";

describe("move_border", () => {
  it.each([
    ["moves share from the next panel", [58, 42], 10, [0, 0], [68, 32]],
    ["stops at the next panel's minimum", [58, 42], 40, [0, 20], [80, 20]],
    ["stops at this panel's minimum", [58, 42], -50, [30, 0], [30, 70]],
    ["leaves the other panels alone", [20, 20, 20], -5, [5, 5, 5], [15, 25, 20]],
    ["does nothing when both minimums cannot be met", [10, 10], 1, [15, 15], [10, 10]],
  ])("%s", (_name, shares, delta, minimums, expected) => {
    expect(move_border(shares, 0, delta, minimums)).toEqual(expected);
  });
});

describe("ResizablePanelGroup", () => {
  it("starts the panels at their shares with their pixel minimums, and moves a border by keyboard", () => {
    render(
      <ResizablePanelGroup orientation="horizontal">
        <ResizablePanel defaultSize="58%" minSize={360}>
          left
        </ResizablePanel>
        <ResizableHandle withHandle />
        <ResizablePanel defaultSize="42%" minSize={260}>
          right
        </ResizablePanel>
      </ResizablePanelGroup>,
    );
    const left = screen.getByText("left");
    expect(left.style.flexGrow).toBe("58");
    expect(left.style.minWidth).toBe("360px");
    const handle = screen.getByRole("separator");
    expect(handle.getAttribute("aria-orientation")).toBe("vertical");
    expect(handle.getAttribute("aria-valuenow")).toBe("58");
    expect([handle.getAttribute("aria-valuemin"), handle.getAttribute("aria-valuemax")]).toEqual(["0", "100"]);
    expect(handle.parentElement!.hasAttribute("aria-orientation")).toBe(false);
    fireEvent.keyDown(handle, { key: "ArrowRight" });
    expect(left.style.flexGrow).toBe("60");
    expect(handle.getAttribute("aria-valuenow")).toBe("60");
    expect(screen.getByText("right").style.flexGrow).toBe("40");
  });
});

import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Dialog, DialogContent, DialogTitle, DialogDescription } from "./Dialog";
import {
  ConfirmDialog,
  ConfirmDialogAction,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogTitle,
} from "./ConfirmDialog";
import { Button } from "./Button";

function Modal({ kind, onOpenChange }: { kind: "dialog" | "confirm"; onOpenChange: (open: boolean) => void }) {
  const [open, set_open] = useState(true);
  const change = (next: boolean) => {
    onOpenChange(next);
    set_open(next);
  };
  return kind === "dialog" ? (
    <Dialog open={open} onOpenChange={change}>
      <DialogContent>
        <DialogTitle>Rename</DialogTitle>
        <DialogDescription>Give it a name.</DialogDescription>
      </DialogContent>
    </Dialog>
  ) : (
    <ConfirmDialog open={open} onOpenChange={change}>
      <ConfirmDialogContent>
        <ConfirmDialogTitle>Remove project?</ConfirmDialogTitle>
        <ConfirmDialogDescription>This cannot be undone.</ConfirmDialogDescription>
        <ConfirmDialogCancel>Keep</ConfirmDialogCancel>
        <ConfirmDialogAction variant="destructive">Remove</ConfirmDialogAction>
      </ConfirmDialogContent>
    </ConfirmDialog>
  );
}

describe("modal kit parts", () => {
  it.each([
    { kind: "dialog", closes: true },
    { kind: "confirm", closes: false },
  ] as const)("a press outside a $kind closes it: $closes", async ({ kind, closes }) => {
    const on_change = vi.fn();
    render(<Modal kind={kind} onOpenChange={on_change} />);
    const overlay = document.querySelector(`[data-slot="${kind === "dialog" ? "dialog-overlay" : "alert-dialog-overlay"}"]`)!;
    expect(overlay).not.toBeNull();
    // The primitives start watching outside presses one tick after opening.
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    await act(async () => {
      fireEvent.pointerDown(overlay);
      fireEvent.mouseDown(overlay);
      fireEvent.pointerUp(overlay);
      fireEvent.click(overlay);
    });
    expect(on_change.mock.calls).toEqual(closes ? [[false]] : []);
  });

  it("a confirmation has the alertdialog role, no close button, focus on cancel, and asks its owner on Escape", async () => {
    const on_change = vi.fn();
    render(<Modal kind="confirm" onOpenChange={on_change} />);
    const content = screen.getByRole("alertdialog");
    expect(content.getAttribute("data-slot")).toBe("alert-dialog-content");
    expect(screen.queryByText("Close")).toBeNull();
    expect(document.activeElement?.textContent).toBe("Keep");
    await act(async () => fireEvent.keyDown(content, { key: "Escape" }));
    expect(on_change).toHaveBeenCalledWith(false);
  });

  it("a dialog has its close button with hidden text", () => {
    render(<Modal kind="dialog" onOpenChange={() => {}} />);
    expect(screen.getByRole("dialog").getAttribute("data-slot")).toBe("dialog-content");
    expect(screen.getByRole("button", { name: "Close" }).getAttribute("data-slot")).toBe("dialog-close");
  });

  it("a button marks its slot, variant and size, and can lend them to a child", () => {
    render(
      <>
        <Button variant="outline" size="sm" className="px-8">
          Go
        </Button>
        <Button asChild variant="link">
          <a href="https://example.test">Link</a>
        </Button>
      </>,
    );
    const button = screen.getByRole("button", { name: "Go" });
    expect([button.dataset.slot, button.dataset.variant, button.dataset.size]).toEqual(["button", "outline", "sm"]);
    expect(button.className.split(" ")).toContain("px-8");
    expect(button.className.split(" ")).not.toContain("px-3");
    const link = screen.getByRole("link", { name: "Link" });
    expect([link.tagName, link.dataset.slot, link.dataset.variant]).toEqual(["A", "button", "link"]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { NoteCapture, NoteCaptureProvider } from "./NoteCapture";

let fake: FakeNative;
let rect: DOMRect;
beforeEach(() => {
  fake = install_fake_native();
  rect = new DOMRect(100, 200, 80, 20);
  // jsdom lays nothing out: the selection's rectangle is what the test says.
  Range.prototype.getBoundingClientRect = () => rect;
});
afterEach(() => {
  document.getSelection()?.removeAllRanges();
});

function Page() {
  return (
    <NoteCaptureProvider>
      <h2>Uploads heading</h2>
      <NoteCapture source="report" label="Halvorsen Marine — Overview" projectUuid="p1">
        <p>
          Net debt <b>fell sharply</b> in the third quarter.
        </p>
      </NoteCapture>
      <div data-note-source="">
        <p>An unlabelled region.</p>
      </div>
      <NoteCapture source="document" label="Credit memo" projectUuid="p1">
        <section aria-label="Outlook">
          <p>Margins widen next year.</p>
        </section>
      </NoteCapture>
    </NoteCaptureProvider>
  );
}

function select(node: Node, start = 0, end = node.textContent!.length) {
  const range = document.createRange();
  range.setStart(node, start);
  range.setEnd(node, end);
  act(() => {
    const selection = document.getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
    document.dispatchEvent(new Event("selectionchange"));
  });
}

const floating = () => document.querySelector<HTMLElement>("[data-slot=note-capture-button]");
const text_node = (text: string) => screen.getByText(text, { exact: false }).firstChild!;

describe("the floating New Note button", () => {
  it("floats centred just above a selection inside a region, and opens the dialog on press", async () => {
    render(<Page />);
    select(text_node("Net debt"), 0, 9);
    const button = floating()!;
    expect(button.textContent).toBe("New Note");
    expect(button.style.left).toBe("140px");
    expect(button.style.top).toBe("194px");
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    act(() => void button.dispatchEvent(press));
    // Pressing keeps the selection.
    expect(press.defaultPrevented).toBe(true);
    expect(floating()).toBeNull();
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByText("From Research — Halvorsen Marine — Overview. Edit it however you like before saving.")).toBeTruthy();
    expect((screen.getByPlaceholderText("Write your note…") as HTMLTextAreaElement).value).toBe("Net debt");
  });

  it.each([
    { why: "a blank selection", pick: () => select(text_node("Net debt"), 8, 9) },
    { why: "a selection outside any region", pick: () => select(text_node("Uploads heading")) },
    {
      why: "a selection with a zero rectangle",
      pick: () => {
        rect = new DOMRect(0, 0, 0, 0);
        select(text_node("Net debt"));
      },
    },
  ])("shows no button for $why", ({ pick }) => {
    render(<Page />);
    select(text_node("Net debt"));
    expect(floating()).not.toBeNull();
    pick();
    expect(floating()).toBeNull();
  });

  it("drafts with no project and no label when the region carries neither", async () => {
    render(<Page />);
    select(text_node("An unlabelled region"));
    act(() => void fireEvent.mouseDown(floating()!));
    fireEvent.click(screen.getByRole("button", { name: "Save Note" }));
    await flush();
    expect(fake.calls.at(-1)).toEqual({
      name: "note_create",
      args: { projectUuid: "", body: "An unlabelled region.", source: "", sourceLabel: null, selectedText: "An unlabelled region." },
    });
  });

  it("stops listening to selection changes once it goes away", () => {
    const add = vi.spyOn(document, "addEventListener");
    const remove = vi.spyOn(document, "removeEventListener");
    const { unmount } = render(<Page />);
    const added = add.mock.calls.filter(([type]) => type === "selectionchange").map(([, fn]) => fn);
    expect(added).toHaveLength(1);
    unmount();
    expect(remove).toHaveBeenCalledWith("selectionchange", added[0]);
  });
});

describe("focus once the new-note dialog closes", () => {
  const passage = (text: string) => screen.getByText(text, { exact: false });
  const region_of = (text: string) => passage(text).closest<HTMLElement>("[data-note-source]")!;
  const open_by = {
    button: (text: string) => {
      select(text_node(text));
      act(() => void fireEvent.mouseDown(floating()!));
    },
    menu: (text: string) => {
      select(text_node(text));
      fireEvent.contextMenu(passage(text));
      fireEvent.click(screen.getByRole("menuitem", { name: "New Note" }));
    },
  };
  const close_by = {
    Escape: async () => void fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" }),
    "Save Note": async () => {
      fireEvent.click(screen.getByRole("button", { name: "Save Note" }));
      await act(flush);
      fake.answer("note_create", {});
    },
  };
  it.each([
    { opened: "button", closed: "Escape", text: "Margins widen next year.", home: () => screen.getByRole("region", { name: "Outlook" }) },
    { opened: "button", closed: "Save Note", text: "Margins widen next year.", home: () => screen.getByRole("region", { name: "Outlook" }) },
    { opened: "button", closed: "Escape", text: "Net debt", home: () => region_of("Net debt") },
    { opened: "menu", closed: "Escape", text: "Margins widen next year.", home: () => screen.getByRole("region", { name: "Outlook" }) },
    { opened: "menu", closed: "Save Note", text: "Net debt", home: () => region_of("Net debt") },
  ] as const)("opened from the $opened over '$text' and closed with $closed goes to the passage's section", async ({ opened, closed, text, home }) => {
    render(<Page />);
    open_by[opened](text);
    expect(screen.getByRole("dialog")).toBeTruthy();
    await close_by[closed]();
    // The dialog hands focus back in a task of its own after it leaves the page.
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(home()));
  });
});

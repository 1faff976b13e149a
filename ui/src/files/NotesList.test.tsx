import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import type { Note } from "../native/records";
import { NotesList } from "./NotesList";
import { note_title } from "./NoteRow";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

const NOTE: Note = {
  cuid: "n1",
  body: "Check the service margin.\nAnd spare parts.",
  source: "report",
  sourceLabel: "Company deep dive",
  projectName: "Halvorsen Marine",
  projectUuid: "p1",
  selectedText: "operating margin of 11.8%",
  createdAt: "not a date",
};
const OTHER: Note = { ...NOTE, cuid: "n2", body: "<b>Ask</b> about offshore", source: "chat", sourceLabel: null, selectedText: null };

async function shown(notes: unknown = { notes: [NOTE, OTHER] }) {
  const open = vi.fn();
  render(<NotesList onOpenProject={open} />);
  expect(screen.getByText("Loading…")).toBeTruthy();
  fake.answer("notes_list", notes);
  await act(flush);
  return open;
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("note_title", () => {
  it.each([
    { note: { source: "report", sourceLabel: "Q3", projectName: "Halvorsen" }, title: "Q3" },
    { note: { source: "report", sourceLabel: "", projectName: "Halvorsen" }, title: "Halvorsen" },
    { note: { source: "chat", sourceLabel: null, projectName: "" }, title: "Chat" },
    { note: { source: "report", sourceLabel: null, projectName: null }, title: "Research" },
    { note: { source: "document", sourceLabel: undefined, projectName: undefined }, title: "Document" },
  ])("$title", ({ note, title }) => {
    expect(note_title(note)).toBe(title);
  });
});

describe("NotesList", () => {
  it("lists the notes in the answer's order, bodies as plain text", async () => {
    await shown();
    const rows = document.querySelectorAll("[data-slot=note-row]");
    expect([...rows].map((r) => r.textContent)).toEqual([
      "Company deep diveCheck the service margin.\nAnd spare parts.",
      "Halvorsen Marine<b>Ask</b> about offshore",
    ]);
    expect(document.querySelector("b")).toBeNull();
  });

  it("gives each row one control that opens the note, with its edit and delete buttons beside it", async () => {
    await shown();
    const [row] = document.querySelectorAll("[data-slot=note-row]");
    const controls = [...row.querySelectorAll("button, [role=button], [tabindex]")];
    expect(controls.map((c) => c.getAttribute("aria-label") ?? c.textContent)).toEqual(["Company deep dive", "Edit note", "Delete note"]);
    expect(controls.some((c) => c.querySelector("button"))).toBe(false);
    fireEvent.click(controls[0]);
    expect(within(screen.getByRole("dialog")).getByText("Check the service margin. And spare parts.", { normalizer: (t) => t.replace(/\s+/g, " ") })).toBeTruthy();
  });

  it.each([{ reply: { notes: [] } }, { reply: {} }, { reply: null }])("shows the invitation for $reply", async ({ reply }) => {
    await shown(reply);
    expect(
      screen.getByText("Highlight anything in chat, a report, or a document and save it as a note — it'll show up here."),
    ).toBeTruthy();
  });

  it("keeps Loading… and shows the error when the list fails", async () => {
    render(<NotesList onOpenProject={() => {}} />);
    fake.fail("notes_list", "not signed in");
    await act(flush);
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(screen.getByText("not signed in")).toBeTruthy();
  });

  it("views a note with its quote and opens its project", async () => {
    const open = await shown();
    fireEvent.click(screen.getByText("Company deep dive"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("“operating margin of 11.8%”")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Open Halvorsen Marine" }));
    expect(open).toHaveBeenCalledWith("p1");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("edits from the view, and keeps the row when the update answers nothing", async () => {
    await shown();
    fireEvent.click(screen.getByText("Company deep dive"));
    fireEvent.click(button("Edit"));
    const box = screen.getByRole("textbox") as HTMLTextAreaElement;
    expect(box.value).toBe(NOTE.body);
    fireEvent.change(box, { target: { value: "  Margin looks fine.  " } });
    act(() => {
      button("Save").click();
      button("Save").click();
    });
    expect(fake.names()).toEqual(["notes_list", "note_update"]);
    expect(fake.calls[1].args).toEqual({ cuid: "n1", body: "Margin looks fine." });
    fake.answer("note_update", null);
    await act(flush);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("Margin looks fine.")).toBeTruthy();
  });

  it("replaces the row with the answer's note", async () => {
    await shown();
    fireEvent.click(screen.getAllByRole("button", { name: "Edit note" })[1]);
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Offshore share" } });
    fireEvent.click(button("Save"));
    fake.answer("note_update", { note: { ...OTHER, body: "Offshore share (edited)", sourceLabel: "Chat about offshore" } });
    await act(flush);
    expect(screen.getByText("Chat about offshore")).toBeTruthy();
    expect(screen.getByText("Offshore share (edited)")).toBeTruthy();
  });

  it("keeps the edit open with the error under the list when saving fails", async () => {
    await shown();
    fireEvent.click(screen.getAllByRole("button", { name: "Edit note" })[0]);
    fireEvent.click(button("Save"));
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    fake.fail("note_update", "note_update returned 500: boom");
    await act(flush);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByText("note_update returned 500: boom").closest("[role=dialog]")).toBeNull();
  });

  it("deletes once, and keeps the confirmation open until the removal ends", async () => {
    await shown();
    fireEvent.click(screen.getAllByRole("button", { name: "Delete note" })[0]);
    expect(screen.getByText("Delete this note?")).toBeTruthy();
    act(() => {
      button("Delete").click();
      button("Delete").click();
    });
    expect(fake.pending("note_remove")).toBe(1);
    expect(button("Deleting…").disabled).toBe(true);
    expect(button("Keep it").disabled).toBe(true);
    fireEvent.keyDown(button("Deleting…"), { key: "Escape" });
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    fake.fail("note_remove", "request failed: offline");
    await act(flush);
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    fireEvent.click(button("Delete"));
    fake.answer("note_remove", null);
    await act(flush);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.queryByText("Company deep dive")).toBeNull();
    expect(screen.queryByText("request failed: offline")).toBeNull();
  });
});

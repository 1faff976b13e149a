import { beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { NewNoteDialog, note_origin_line, type NoteDraft } from "./NewNoteDialog";
import { NoteCapture, NoteCaptureProvider } from "./NoteCapture";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

const DRAFT: NoteDraft = { projectUuid: "p1", source: "chat", sourceLabel: "Halvorsen Marine", selectedText: "Margins widened." };

function Owner({ draft = DRAFT }: { draft?: NoteDraft }) {
  return <NewNoteDialog draft={draft} onOpenChange={(open) => !open && closed.push(true)} />;
}
let closed: boolean[] = [];
beforeEach(() => {
  closed = [];
});

const textarea = () => screen.getByPlaceholderText("Write your note…") as HTMLTextAreaElement;
const save = () => screen.getByRole("button", { name: "Save Note" }) as HTMLButtonElement;

describe("note_origin_line", () => {
  it.each([
    { source: "report", sourceLabel: "Q3 Review", line: "From Research — Q3 Review. Edit it however you like before saving." },
    { source: "chat", sourceLabel: null, line: "From Chat. Edit it however you like before saving." },
    { source: "document", sourceLabel: "", line: "From Document. Edit it however you like before saving." },
  ])("$source, $sourceLabel", ({ source, sourceLabel, line }) => {
    expect(note_origin_line({ source, sourceLabel })).toBe(line);
  });
});

describe("NewNoteDialog", () => {
  it("starts from the passage and saves the edited text once however often Save is pressed", async () => {
    render(<Owner />);
    expect(textarea().value).toBe("Margins widened.");
    expect(document.activeElement).toBe(textarea());
    fireEvent.change(textarea(), { target: { value: "  Margins widened; watch Q4.\n" } });
    act(() => {
      save().click();
      save().click();
    });
    expect(fake.names()).toEqual(["note_create"]);
    expect(fake.calls[0].args).toEqual({
      projectUuid: "p1",
      body: "Margins widened; watch Q4.",
      source: "chat",
      sourceLabel: "Halvorsen Marine",
      selectedText: "Margins widened.",
    });
    fake.answer("note_create", { note: { cuid: "n1" } });
    await act(flush);
    expect(closed).toEqual([true]);
  });

  it("keeps the text and shows the error when saving fails, and cannot be dismissed while saving", async () => {
    render(<Owner />);
    fireEvent.click(save());
    expect(save().disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Cancel" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(textarea(), { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(closed).toEqual([]);
    fake.fail("note_create", "not signed in");
    await act(flush);
    expect(screen.getByText("not signed in")).toBeTruthy();
    expect(textarea().value).toBe("Margins widened.");
    fireEvent.keyDown(textarea(), { key: "Escape" });
    expect(closed).toEqual([true]);
  });

  it("keeps Save Note disabled until there is text", () => {
    render(<Owner draft={{ ...DRAFT, selectedText: null }} />);
    expect(save().disabled).toBe(true);
    fireEvent.change(textarea(), { target: { value: "   " } });
    expect(save().disabled).toBe(true);
    fireEvent.change(textarea(), { target: { value: "x" } });
    expect(save().disabled).toBe(false);
  });
});

describe("the New Note context-menu item", () => {
  it("opens the dialog with the region's draft, even with nothing selected", async () => {
    render(
      <NoteCaptureProvider>
        <NoteCapture source="document" label="Fleet plan.pdf" projectUuid="p9">
          <p>Vessel count</p>
        </NoteCapture>
      </NoteCaptureProvider>,
    );
    fireEvent.contextMenu(screen.getByText("Vessel count"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "New Note" }));
    expect(screen.getByText("From Document — Fleet plan.pdf. Edit it however you like before saving.")).toBeTruthy();
    expect(textarea().value).toBe("");
    fireEvent.change(textarea(), { target: { value: "Check the fleet plan" } });
    fireEvent.click(save());
    expect(fake.calls.at(-1)!.args).toMatchObject({ projectUuid: "p9", source: "document", sourceLabel: "Fleet plan.pdf", selectedText: null });
  });

  it("does nothing without a provider around the region", async () => {
    render(
      <NoteCapture source="chat" label="Halvorsen" projectUuid="p1">
        <p>Alone</p>
      </NoteCapture>,
    );
    fireEvent.contextMenu(screen.getByText("Alone"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "New Note" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { DocumentSummaryView } from "./DocumentSummaryView";
import { UploadsPanel } from "./UploadsPanel";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

const DOC = { cuid: "d1", name: "ar.pdf", status: "uploaded", processingStatus: "completed", indexedAt: "2026-12-01T10:00:00Z", summary: "S" };

describe.each([
  {
    place: "an uploads row",
    button: "Download ar.pdf",
    show: () => {
      render(<UploadsPanel projectUuid="p1" selectedCuid={null} onSelect={() => {}} />);
      fake.answer("documents_list", { documents: [DOC] });
    },
  },
  {
    place: "the document reader",
    button: "Download",
    show: () => {
      render(<DocumentSummaryView projectUuid="p1" documentCuid="d1" onBack={() => {}} />);
      fake.answer("documents_get", { document: DOC });
    },
  },
])("Download in $place", ({ button, show }) => {
  it("sends one download for a double press, and another once it has answered", async () => {
    show();
    await act(flush);
    const press = () => fireEvent.click(screen.getByRole("button", { name: button }));
    press();
    press();
    expect(fake.pending("documents_download")).toBe(1);
    fake.answer("documents_download", null);
    await act(flush);
    press();
    expect(fake.pending("documents_download")).toBe(1);
  });
});

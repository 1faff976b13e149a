import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { DocumentSummaryView } from "./DocumentSummaryView";
import { UNREADABLE_REPLY } from "../native/error_text";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

const SUMMARY = "## Summary\n\nRevenue grew\nby 9%.\n\n<img src=x onerror=alert(1)>";
const of_cuid = (cuid: string) => (args: Record<string, unknown>) => args.cuid === cuid;

function view(documentCuid: string, onBack = () => {}) {
  return <DocumentSummaryView projectUuid="p1" documentCuid={documentCuid} onBack={onBack} />;
}

describe("DocumentSummaryView", () => {
  it("renders the summary as a note region, without single line breaks", async () => {
    render(view("d1"));
    expect(screen.getByText("…")).toBeTruthy();
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(fake.calls[0]).toEqual({ name: "documents_get", args: { projectUuid: "p1", cuid: "d1" } });
    fake.answer("documents_get", { document: { name: "ar.pdf", displayName: "Annual report.pdf", summary: SUMMARY } });
    await act(flush);
    const region = document.querySelector("[data-note-source]")!;
    expect(region.getAttribute("data-note-source")).toBe("document");
    expect(region.getAttribute("data-note-label")).toBe("Annual report.pdf");
    expect(region.getAttribute("data-note-project")).toBe("p1");
    expect(region.querySelector("h2")!.textContent).toBe("Summary");
    expect(region.querySelector("p")!.innerHTML).toBe("Revenue grew\nby 9%.");
    expect(region.querySelector("br")).toBeNull();
    expect(region.querySelector("img")?.getAttribute("onerror") ?? null).toBeNull();
    expect(screen.getByRole("heading", { name: "Annual report.pdf" })).toBeTruthy();
  });

  it("drops the reply for a document that is no longer shown", async () => {
    const { rerender } = render(view("d1"));
    rerender(view("d2"));
    fake.answer("documents_get", { document: { name: "two.pdf", summary: "Second" } }, of_cuid("d2"));
    await act(flush);
    fake.answer("documents_get", { document: { name: "one.pdf", summary: "First" } }, of_cuid("d1"));
    await act(flush);
    expect(screen.getByText("Second")).toBeTruthy();
    expect(screen.queryByText("First")).toBeNull();
  });

  it.each([
    { document: { name: "a.pdf", summary: null, processingError: "Unreadable scan." }, text: "Unreadable scan." },
    { document: { name: "a.pdf", summary: "" }, text: "This document has no summary yet." },
  ])("without a summary shows '$text'", async ({ document, text }) => {
    render(view("d1"));
    fake.answer("documents_get", { document });
    await act(flush);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it.each([{ reply: {} }, { reply: null }])("an answer $reply without the document shows the error, not Loading…", async ({ reply }) => {
    render(view("d1"));
    fake.answer("documents_get", reply);
    await act(flush);
    expect(screen.getByText(UNREADABLE_REPLY)).toBeTruthy();
    expect(screen.queryByText("Loading…")).toBeNull();
  });

  it("shows a failed read in place of the body, and goes back", async () => {
    const back = vi.fn();
    render(view("d1", back));
    fake.fail("documents_get", "documents returned 404: not found");
    await act(flush);
    expect(screen.getByText("documents returned 404: not found")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Download" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Back to chat" }));
    expect(back).toHaveBeenCalledWith();
  });

  it("downloads the original, showing a failure but nothing for a cancel or a success", async () => {
    render(view("d1"));
    fake.answer("documents_get", { document: { name: "ar.pdf", displayName: "Annual report.pdf", summary: "S" } });
    await act(flush);
    const download = screen.getByRole("button", { name: "Download" });
    expect(download.title).toBe("Save the original file to your computer");
    fireEvent.click(download);
    expect(fake.calls.at(-1)).toEqual({ name: "documents_download", args: { projectUuid: "p1", cuid: "d1", fileName: "Annual report.pdf" } });
    fake.fail("documents_download", "Download failed (403 Forbidden)");
    await act(flush);
    expect(screen.getByText("Download failed (403 Forbidden)")).toBeTruthy();
    fireEvent.click(download);
    expect(screen.queryByText("Download failed (403 Forbidden)")).toBeNull();
    fake.answer("documents_download", "/home/me/ar.pdf");
    await act(flush);
    expect(screen.queryByText(/Saved to/)).toBeNull();
    expect(screen.getByText("S")).toBeTruthy();
  });
});

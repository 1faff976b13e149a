import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import type { UploadedDocument } from "../native/records";
import { UploadsPanel } from "./UploadsPanel";
import { pick_and_upload_documents } from "./upload_documents";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});
afterEach(() => {
  vi.useRealTimers();
});

const PICK = "plugin:dialog|open";
const doc = (cuid: string, fields: Partial<UploadedDocument> = {}): UploadedDocument => ({
  cuid,
  name: `${cuid}.pdf`,
  displayName: null,
  status: "uploaded",
  processingStatus: "completed",
  indexedAt: "2026-12-01T10:00:00Z",
  processingError: null,
  fileSize: 1536,
  mimeType: "application/pdf",
  createdAt: "2026-12-01T09:00:00Z",
  uploadedBy: "Ada Lindqvist",
  ...fields,
});
const READY = doc("ready", { displayName: "Annual report.pdf" });
const QUEUED = doc("queued", { processingStatus: "uploaded", indexedAt: null, fileSize: 0 });
const FAILED = doc("failed", { status: "error", processingError: "The file is password-protected." });
const INDEXING = doc("indexing", { indexedAt: null });

const for_project = (uuid: string) => (args: Record<string, unknown>) => args.projectUuid === uuid;
const progress = (path: string, phase: string, index: number, total: number, error: string | null = null) => ({
  path,
  name: path.split("/").pop(),
  phase,
  index,
  total,
  error,
  document: null,
});
const emit = (payload: unknown) => act(() => fake.emit("document:upload-progress", payload));
const lines = () => [...document.querySelectorAll("[data-slot=upload-progress]")].map((p) => p.textContent);
const add_button = () => screen.getByRole("button", { name: "Add" }) as HTMLButtonElement;
const row = (name: string) => screen.getByText(name).closest("li")!;

interface Shown {
  select: ReturnType<typeof vi.fn>;
  count: ReturnType<typeof vi.fn>;
  rerender: (props: { projectUuid?: string; selectedCuid?: string | null }) => void;
}

async function shown(documents: UploadedDocument[] | null, selectedCuid: string | null = null): Promise<Shown> {
  const select = vi.fn();
  const count = vi.fn();
  const view = (props: { projectUuid?: string; selectedCuid?: string | null }) => (
    <UploadsPanel projectUuid={props.projectUuid ?? "p1"} selectedCuid={props.selectedCuid ?? selectedCuid} onSelect={select} onCountChange={count} />
  );
  const { rerender } = render(view({}));
  if (documents) {
    fake.answer("documents_list", { documents });
    await act(flush);
  }
  return { select, count, rerender: (props) => rerender(view(props)) };
}

describe("UploadsPanel", () => {
  it("lists the documents with their phases, names and titles", async () => {
    const { count } = await shown([READY, QUEUED, FAILED, INDEXING]);
    expect(fake.calls[0]).toEqual({ name: "documents_list", args: { projectUuid: "p1" } });
    expect(count).toHaveBeenCalledWith(4);
    expect(row("Annual report.pdf").title).toBe("ready.pdf");
    expect(row("queued.pdf").title).toBe("queued.pdf — Queued");
    expect(within(row("Annual report.pdf")).queryByText("Ready")).toBeNull();
    expect(within(row("queued.pdf")).getByText("Queued").title).toBe("Waiting for the summarizer.");
    expect(within(row("failed.pdf")).getByText("Failed").title).toBe("The file is password-protected.");
    expect(within(row("indexing.pdf")).getByText("Indexing").title).toBe(
      "The summary is ready to read. Still being added to this project's search index.",
    );
    expect(screen.getByRole("button", { name: "Download ready.pdf" }).title).toBe("Download original · 1.5 KB");
    expect(screen.getByRole("button", { name: "Download queued.pdf" }).title).toBe("Download original");
    expect(screen.getByRole("button", { name: "Remove failed.pdf" }).title).toBe("Remove");
  });

  it("keeps Loading… and shows the error when the first list fails", async () => {
    render(<UploadsPanel projectUuid="p1" selectedCuid={null} onSelect={() => {}} />);
    expect(screen.getByText("Loading…")).toBeTruthy();
    fake.fail("documents_list", "request failed: offline");
    await act(flush);
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(screen.getByText("request failed: offline")).toBeTruthy();
  });

  it("shows the details of a document", async () => {
    await shown([FAILED]);
    fireEvent.click(screen.getByRole("button", { name: "Details for failed.pdf" }));
    const details = document.querySelector("[data-slot=document-details]")!;
    expect(details.textContent).toContain("The file is password-protected.");
    expect(details.textContent).toContain("ByAda Lindqvist");
    expect(details.textContent).toContain("Size1.5 KB");
    expect(details.textContent).toContain("TypePDF");
  });

  it("selects readable rows, toggles the selected one off, and ignores the rest", async () => {
    const { select, rerender } = await shown([READY, INDEXING, QUEUED]);
    fireEvent.click(row("Annual report.pdf"));
    fireEvent.click(row("queued.pdf"));
    fireEvent.click(screen.getByRole("button", { name: "Remove ready.pdf" }));
    expect(select.mock.calls).toEqual([["ready"]]);
    rerender({ selectedCuid: "indexing" });
    fireEvent.click(row("indexing.pdf"));
    expect(select.mock.calls.at(-1)).toEqual([null]);
  });

  it("polls every 5 s while a document is busy, and stops once none is", async () => {
    vi.useFakeTimers();
    const { rerender } = await shown([READY, INDEXING]);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(fake.pending("documents_list")).toBe(1);
    fake.answer("documents_list", { documents: [READY, { ...INDEXING, indexedAt: "2026-12-01T10:05:00Z" }] });
    await act(flush);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(fake.pending("documents_list")).toBe(0);
    expect(row("indexing.pdf").title).toBe("indexing.pdf");
    // A project change restarts the loads for the new project.
    rerender({ projectUuid: "p2" });
    fake.answer("documents_list", { documents: [QUEUED] });
    await act(flush);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(fake.calls.filter((c) => c.name === "documents_list").map((c) => c.args.projectUuid)).toEqual(["p1", "p1", "p2", "p2"]);
  });

  it("stops polling when it goes away", async () => {
    vi.useFakeTimers();
    const { unmount } = render(<UploadsPanel projectUuid="p1" selectedCuid={null} onSelect={() => {}} />);
    fake.answer("documents_list", { documents: [QUEUED] });
    await act(flush);
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(fake.names()).toEqual(["documents_list"]);
  });

  it("after a switch to another project, shows only that project's list even when the old one answers last", async () => {
    const { rerender, count } = await shown(null);
    rerender({ projectUuid: "p2" });
    fake.answer("documents_list", { documents: [QUEUED] }, for_project("p2"));
    await act(flush);
    fake.answer("documents_list", { documents: [READY] }, for_project("p1"));
    await act(flush);
    expect(screen.getByText("queued.pdf")).toBeTruthy();
    expect(screen.queryByText("Annual report.pdf")).toBeNull();
    expect(count.mock.calls).toEqual([[1]]);
  });

  it("drops the outcome of an action started before a switch to another project", async () => {
    const { rerender } = await shown([READY]);
    fireEvent.click(screen.getByRole("button", { name: "Download ready.pdf" }));
    rerender({ projectUuid: "p2" });
    fake.answer("documents_list", { documents: [QUEUED] });
    fake.answer("documents_download", "/home/me/ready.pdf");
    await act(flush);
    expect(screen.getByText("queued.pdf")).toBeTruthy();
    expect(screen.queryByText(/Saved to/)).toBeNull();
  });

  it("applies only the newest load: an older poll cannot undo a removal", async () => {
    vi.useFakeTimers();
    await shown([READY, QUEUED]);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    fireEvent.click(screen.getByRole("button", { name: "Remove queued.pdf" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove document" }));
    fake.answer("documents_remove", null);
    await act(flush);
    let older = true;
    fake.answer("documents_list", { documents: [READY] }, () => (older ? (older = false) : true));
    await act(flush);
    // The poll that started before the removal answers last, with the removed document.
    fake.answer("documents_list", { documents: [READY, QUEUED] });
    await act(flush);
    expect(screen.queryByText("queued.pdf")).toBeNull();
  });

  it("removes after confirmation, closing the reader first, and reports a failure by the file's name", async () => {
    const { select } = await shown([READY], "ready");
    fireEvent.click(screen.getByRole("button", { name: "Remove ready.pdf" }));
    expect(
      screen.getByText(
        "Annual report.pdf will be removed from this project, along with its summary and everything the chat learned from it. This cannot be undone.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove document" }));
    expect(select).toHaveBeenCalledWith(null);
    expect(fake.names().slice(1)).toEqual(["documents_remove"]);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    fake.fail("documents_remove", "documents returned 404: not found");
    await act(flush);
    expect(screen.getByText("Could not remove ready.pdf: documents returned 404: not found")).toBeTruthy();
    expect(fake.pending("documents_list")).toBe(1);
  });

  it("downloads a row: the saved path stays through a cancel, and a failure shows", async () => {
    await shown([READY]);
    fireEvent.click(screen.getByRole("button", { name: "Download ready.pdf" }));
    expect(fake.calls.at(-1)).toEqual({ name: "documents_download", args: { projectUuid: "p1", cuid: "ready", fileName: "Annual report.pdf" } });
    fake.answer("documents_download", "C:\\Users\\me\\Documents\\Annual report.pdf");
    await act(flush);
    expect(screen.getByText("Saved to Documents/Annual report.pdf")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Download ready.pdf" }));
    fake.answer("documents_download", null);
    await act(flush);
    expect(screen.getByText("Saved to Documents/Annual report.pdf")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Download ready.pdf" }));
    fake.fail("documents_download", "Download failed (403 Forbidden)");
    await act(flush);
    expect(screen.getByText("Download failed (403 Forbidden)")).toBeTruthy();
  });
});

describe("UploadsPanel and running uploads", () => {
  async function add(picked: unknown) {
    fireEvent.click(add_button());
    await act(flush);
    fake.answer(PICK, picked);
    await act(flush);
  }

  it("follows its own upload from the first file to the last, and lists the failures", async () => {
    await shown([]);
    expect(screen.getByText(/Files you add here are indexed/)).toBeTruthy();
    await add(["/home/me/a.pdf", "/home/me/gone.txt"]);
    expect(add_button().disabled).toBe(true);
    emit(progress("/home/me/a.pdf", "reading", 0, 2));
    expect(lines()).toEqual(["Reading a.pdf (1/2)"]);
    // The empty list is shown instead of the notice during the first upload.
    expect(screen.queryByText(/Files you add here are indexed/)).toBeNull();
    emit(progress("/home/me/a.pdf", "done", 0, 2));
    expect(fake.pending("documents_list")).toBe(1);
    fake.answer("documents_list", { documents: [READY] });
    emit(progress("/home/me/gone.txt", "reading", 1, 2));
    expect(lines()).toEqual(["Reading gone.txt (2/2)"]);
    emit(progress("/home/me/gone.txt", "error", 1, 2, "Could not read gone.txt: No such file or directory"));
    expect(lines()).toEqual([]);
    fake.answer("documents_upload", { uploaded: [{}], failures: [{ name: "gone.txt", error: "Could not read gone.txt: No such file or directory" }] });
    await act(flush);
    expect(screen.getByText("gone.txt: Could not read gone.txt: No such file or directory")).toBeTruthy();
    expect(add_button().disabled).toBe(false);
    expect(fake.pending("documents_list")).toBe(1);
  });

  it("clears the message and reloads when the picker is cancelled", async () => {
    await shown([READY]);
    fireEvent.click(screen.getByRole("button", { name: "Download ready.pdf" }));
    fake.fail("documents_download", "not signed in");
    await act(flush);
    await add(null);
    expect(screen.queryByText("not signed in")).toBeNull();
    expect(fake.names().filter((n) => n === "documents_upload")).toEqual([]);
    expect(fake.pending("documents_list")).toBe(1);
  });

  it("keeps two interleaved uploads apart, one of them the chat's", async () => {
    await shown([READY]);
    let chat_done = false;
    void pick_and_upload_documents("p1").then(() => (chat_done = true));
    await act(flush);
    fake.answer(PICK, ["/home/me/chat.csv"]);
    await act(flush);
    expect(add_button().disabled).toBe(true);
    emit(progress("/home/me/chat.csv", "uploading", 0, 1));
    expect(lines()).toEqual(["Uploading chat.csv"]);
    // The chat's upload ends; the panel's own may then start, and runs alone.
    emit(progress("/home/me/chat.csv", "done", 0, 1));
    fake.answer("documents_upload", { uploaded: [{}], failures: [] });
    await act(flush);
    expect(chat_done).toBe(true);
    expect(add_button().disabled).toBe(false);
    await add(["/home/me/a.pdf", "/home/me/b.pdf"]);
    const second_chat = pick_and_upload_documents("p1");
    await act(flush);
    fake.answer(PICK, "/home/me/chat.csv");
    await act(flush);
    emit(progress("/home/me/a.pdf", "uploading", 0, 2));
    emit(progress("/home/me/chat.csv", "reading", 0, 1));
    expect(lines()).toEqual(["Uploading a.pdf (1/2)", "Reading chat.csv"]);
    // The chat's last file fails: its line ends, the panel's goes on and Add stays off.
    emit(progress("/home/me/chat.csv", "error", 0, 1, "not signed in"));
    fake.answer("documents_upload", { uploaded: [], failures: [{ name: "chat.csv", error: "not signed in" }] }, (a) => (a.paths as string[]).length === 1);
    await second_chat;
    await act(flush);
    expect(lines()).toEqual(["Uploading a.pdf (1/2)"]);
    expect(add_button().disabled).toBe(true);
    expect(screen.queryByText(/chat.csv: not signed in/)).toBeNull();
    emit(progress("/home/me/b.pdf", "done", 1, 2));
    expect(lines()).toEqual([]);
    fake.answer("documents_upload", { uploaded: [{}, {}], failures: [] });
    await act(flush);
    expect(add_button().disabled).toBe(false);
  });

  it("shows no line of an upload into another project", async () => {
    await shown([READY]);
    const other = pick_and_upload_documents("p2");
    await act(flush);
    fake.answer(PICK, ["/home/me/x.pdf"]);
    await act(flush);
    emit(progress("/home/me/x.pdf", "done", 0, 1));
    expect(lines()).toEqual([]);
    expect(add_button().disabled).toBe(false);
    expect(fake.pending("documents_list")).toBe(0);
    fake.answer("documents_upload", {});
    await other;
  });
});

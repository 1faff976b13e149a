import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import type { ArtifactSummary } from "../native/records";
import { send_document_created } from "../kit/page_events";
import { DocumentsPanel, type DocumentsPanelProps } from "./DocumentsPanel";

const settle = () => act(flush);
const LOCKED_NOTICE =
  "Documents are written from this project's own research and uploads, so this section unlocks once a report has finished or a file's been added. Add either first, and you'll be able to create one here.";

const summary = (cuid: string, status: string, extra: Partial<ArtifactSummary> = {}): ArtifactSummary => ({
  cuid,
  title: `Doc ${cuid}`,
  status,
  ...extra,
});
const for_project = (uuid: string) => (args: Record<string, unknown>) => args.projectUuid === uuid;

let fake: FakeNative;
beforeEach(() => {
  vi.useFakeTimers();
  fake = install_fake_native();
});
afterEach(() => vi.useRealTimers());

function mount(overrides: Partial<DocumentsPanelProps> = {}) {
  const props: DocumentsPanelProps = { projectUuid: "p1", selectedCuid: null, onOpen: vi.fn(), onGone: vi.fn(), ...overrides };
  const view = render(<DocumentsPanel {...props} />);
  const show = (next: Partial<DocumentsPanelProps>) => {
    Object.assign(props, next);
    view.rerender(<DocumentsPanel {...props} />);
  };
  return { props, view, show };
}

/** Answers the opening calls: the list, and the material check. */
async function open_with(docs: ArtifactSummary[], material = true, project = "p1") {
  await settle();
  fake.answer("artifacts_list", { artifacts: docs }, for_project(project));
  fake.answer("project_reports", { items: material ? [{ status: "complete" }] : [] }, for_project(project));
  fake.answer("documents_list", { documents: [] }, for_project(project));
  await settle();
}

const new_button = () => screen.getByRole("button", { name: "New" });
const row = (cuid: string) => document.querySelector(`[data-cuid="${cuid}"]`) as HTMLElement;
const row_line = (cuid: string) => row(cuid).querySelector("[data-slot=row-state]")!.textContent;
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe("whether a document can be created", () => {
  it.each([
    { name: "a finished report", reports: [{ status: "running" }, { status: "complete" }], documents: [], can: true },
    { name: "an upload still being read", reports: [], documents: [{ processingStatus: "in_progress" }], can: true },
    { name: "neither", reports: [{ status: "running" }], documents: [], can: false },
  ])("with $name: New enabled $can", async ({ reports, documents, can }) => {
    mount();
    await settle();
    fake.answer("artifacts_list", { artifacts: [] });
    fake.answer("project_reports", { items: reports });
    fake.answer("documents_list", { documents });
    await settle();
    expect(new_button().hasAttribute("disabled")).toBe(!can);
    expect(screen.queryByText(LOCKED_NOTICE) === null).toBe(can);
    if (can) expect(screen.getByText("Memos, reports and briefs written from this project's own material.")).toBeTruthy();
    else expect(new_button().parentElement!.getAttribute("title")).toBe("Finish a report or add a file first — see below");
  });

  it("asks both at once every 6 s, ignores failures, and stops once true", async () => {
    mount();
    await settle();
    expect(fake.pending("project_reports")).toBe(1);
    expect(fake.pending("documents_list")).toBe(1);
    fake.fail("project_reports", "offline");
    fake.answer("documents_list", { documents: [{ cuid: "d" }] });
    await settle();
    expect(new_button().hasAttribute("disabled")).toBe(true);

    await advance(6_000);
    fake.answer("project_reports", { items: [] });
    fake.answer("documents_list", { documents: [{ cuid: "d" }] });
    await settle();
    expect(new_button().hasAttribute("disabled")).toBe(false);
    await advance(30_000);
    expect(fake.pending("project_reports")).toBe(0);
  });

  it("a late answer for the previous project neither enables nor stops the new project's check", async () => {
    const { show } = mount();
    await settle();
    show({ projectUuid: "p2" });
    await settle();
    fake.answer("project_reports", { items: [{ status: "complete" }] }, for_project("p1"));
    fake.answer("documents_list", { documents: [] }, for_project("p1"));
    await settle();
    expect(new_button().hasAttribute("disabled")).toBe(true);
    fake.answer("project_reports", { items: [] }, for_project("p2"));
    fake.answer("documents_list", { documents: [] }, for_project("p2"));
    await advance(6_000);
    expect(fake.pending("project_reports")).toBe(1);
  });
});

describe("the list", () => {
  it("shows each row's state, with the section being written from the progress events", async () => {
    mount();
    await open_with([
      summary("w", "generating"),
      summary("d", "draft"),
      summary("f", "failed", { failureReason: "No material" }),
    ]);
    expect(row_line("w")).toBe("Writing…");
    act(() => fake.emit("artifact:progress", { event: "section", key: "cash-flow", artifactCuid: "w" }));
    act(() => fake.emit("artifact:progress", { event: "delta", key: "other-key", artifactCuid: "w" }));
    expect(row_line("w")).toBe("Writing cash flow…");
    expect(row_line("d")).toBe("Being scoped — a few questions to answer");
    expect(row_line("f")).toBe("No material");
    expect(within(row("d")).queryByRole("button", { name: "Copy raw markdown" })).toBeNull();
    expect(within(row("d")).queryByRole("button", { name: "Try the unfinished sections again" })).toBeNull();
    expect(within(row("f")).getByRole("button", { name: "Try the unfinished sections again" })).toBeTruthy();
    expect(within(row("d")).getByRole("button", { name: 'What "Doc d" was asked to cover' })).toBeTruthy();
  });

  it("opens a row on click; its buttons never open it", async () => {
    const { props } = mount({ selectedCuid: "d" });
    await open_with([summary("d", "draft")]);
    expect(row("d").getAttribute("aria-current")).toBe("true");
    fireEvent.click(within(row("d")).getByRole("button", { name: "Remove" }));
    expect(props.onOpen).not.toHaveBeenCalled();
    fireEvent.click(row("d"));
    expect(props.onOpen).toHaveBeenCalledWith("d");
    // The row itself is no control: its title is, and its actions stand beside it.
    expect(row("d").matches("[role], [tabindex]")).toBe(false);
    fireEvent.click(row("d").querySelector("button[data-slot=row-title]")!);
    expect(props.onOpen).toHaveBeenCalledTimes(2);
  });

  it("reloads 10 s after each change while a row is being written, and stops after", async () => {
    const { view } = mount();
    await open_with([summary("w", "generating")]);
    await advance(9_000);
    expect(fake.pending("artifacts_list")).toBe(0);
    await advance(1_000);
    fake.answer("artifacts_list", { artifacts: [summary("w", "generating")] });
    await settle();
    await advance(10_000);
    fake.answer("artifacts_list", { artifacts: [summary("w", "ready")] });
    await settle();
    await advance(30_000);
    expect(fake.pending("artifacts_list")).toBe(0);

    fake.emit("artifact:progress", { event: "section", key: "k", artifactCuid: "w" });
    view.unmount();
    await advance(30_000);
    expect(fake.pending("artifacts_list")).toBe(0);
  });

  it("reloads when a document is created elsewhere for this project only", async () => {
    mount();
    await open_with([]);
    act(() => send_document_created("p9"));
    expect(fake.pending("artifacts_list")).toBe(0);
    act(() => send_document_created("p1"));
    expect(fake.pending("artifacts_list")).toBe(1);
  });

  it("closes the open document when a reload no longer lists it", async () => {
    const { props } = mount({ selectedCuid: "gone" });
    await open_with([summary("kept", "ready")]);
    expect(props.onGone).toHaveBeenCalledTimes(1);
  });

  it("a list failure shows its text and keeps the rows", async () => {
    mount();
    await open_with([summary("a", "ready")]);
    act(() => send_document_created("p1"));
    fake.fail("artifacts_list", "request failed: offline");
    await settle();
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    expect(row("a")).toBeTruthy();
  });

  it("a project switch clears everything at once and ignores the old project's list", async () => {
    const { props, show } = mount({ selectedCuid: "b1" });
    await open_with([summary("a1", "ready")]);
    act(() => send_document_created("p1"));
    show({ projectUuid: "p2" });
    expect(row("a1")).toBeNull();
    expect(new_button().hasAttribute("disabled")).toBe(true);
    props.onGone = vi.fn();
    fake.answer("artifacts_list", { artifacts: [summary("a1", "ready")] }, for_project("p1"));
    await settle();
    expect(row("a1")).toBeNull();
    expect(props.onGone).not.toHaveBeenCalled();
  });
});

describe("removing", () => {
  it("asks first, closes the open document before reloading, and shows a failure", async () => {
    const order: string[] = [];
    mount({ selectedCuid: "a", onGone: () => order.push("gone") });
    await open_with([summary("a", "ready"), summary("b", "ready")]);
    fireEvent.click(within(row("a")).getByRole("button", { name: "Remove" }));
    expect(screen.getByText('Remove "Doc a"?')).toBeTruthy();
    expect(screen.getByText("The document and its sections are removed. The material it was written from is not touched.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Keep" }));
    expect(fake.names()).not.toContain("artifact_remove");

    fireEvent.click(within(row("a")).getByRole("button", { name: "Remove" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Remove" }));
    await settle();
    fake.answer("artifact_remove", null);
    await settle();
    order.push(`reloading:${fake.pending("artifacts_list")}`);
    expect(order).toEqual(["gone", "reloading:1"]);

    fireEvent.click(within(row("b")).getByRole("button", { name: "Remove" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Remove" }));
    await settle();
    fake.fail("artifact_remove", "/v1/artifacts/remove returned 404 Not Found: {}");
    await settle();
    expect(screen.getByText("/v1/artifacts/remove returned 404 Not Found: {}")).toBeTruthy();
  });
});

describe("saving and copying", () => {
  const save_as = (cuid: string, label: string) => {
    fireEvent.keyDown(within(row(cuid)).getByRole("button", { name: "Download as…" }), { key: "Enter" });
    fireEvent.click(screen.getByRole("menuitem", { name: label }));
  };
  const save_pdf = (cuid: string) => save_as(cuid, "Download PDF");
  const busy = (cuid: string) => within(row(cuid)).getByRole("button", { name: "Copy raw markdown" }).hasAttribute("disabled");

  it("two rows save at once; each end clears only its own row", async () => {
    mount();
    await open_with([summary("a", "ready"), summary("b", "ready")]);
    save_pdf("a");
    save_pdf("b");
    await settle();
    expect([busy("a"), busy("b")]).toEqual([true, true]);
    expect(fake.calls.filter((c) => c.name === "artifact_export").map((c) => c.args)).toEqual([
      { projectUuid: "p1", cuid: "a", format: "pdf" },
      { projectUuid: "p1", cuid: "b", format: "pdf" },
    ]);
    fake.answer("artifact_export", "/home/ada/Documents/a.pdf", (args) => args.cuid === "a");
    await settle();
    expect([busy("a"), busy("b")]).toEqual([false, true]);
    expect(screen.getByText("Saved to Documents/a.pdf")).toBeTruthy();
    fake.answer("artifact_export", null);
    await settle();
    expect(busy("b")).toBe(false);
  });

  it.each([
    { name: "a saved path", answer: (f: FakeNative) => f.answer("artifact_export", "C:\\Users\\ada\\memo.pdf"), shows: "Saved to ada/memo.pdf" },
    { name: "a cancel", answer: (f: FakeNative) => f.answer("artifact_export", null), shows: null },
    {
      name: "a write failure",
      answer: (f: FakeNative) => f.fail("artifact_export", "Could not write /nowhere/x.pdf: No such file or directory"),
      shows: "Could not write /nowhere/x.pdf: No such file or directory",
    },
  ])("an export ending with $name", async ({ answer, shows }) => {
    mount();
    await open_with([summary("a", "ready")]);
    save_pdf("a");
    await settle();
    answer(fake);
    await settle();
    expect(screen.queryByText(/^Saved to/)?.textContent ?? screen.queryByText(/Could not write/)?.textContent ?? null).toBe(shows);
  });

  it("Download MD saves the document's text under a safe name", async () => {
    mount();
    await open_with([summary("a", "ready")]);
    save_as("a", "Download MD");
    await settle();
    fake.answer("artifact_get", { artifact: { cuid: "a", title: "Q2/memo", markdown: "\n## Body\n" } });
    await settle();
    expect(fake.calls.find((c) => c.name === "artifact_download_markdown")!.args).toEqual({
      content: "# Q2/memo\n\n## Body",
      fileName: "Q2 memo.md",
    });
  });

  it("copy puts the trimmed Markdown on the clipboard after reading the document", async () => {
    const written: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (text: string) => void written.push(text) },
    });
    mount();
    await open_with([summary("a", "ready")]);
    fireEvent.click(within(row("a")).getByRole("button", { name: "Copy raw markdown" }));
    await settle();
    expect(busy("a")).toBe(true);
    fake.answer("artifact_get", { artifact: { cuid: "a", title: "Doc a", markdown: "  text \n" } });
    await settle();
    expect(written).toEqual(["text"]);
    expect(busy("a")).toBe(false);
  });
});

describe("writing again", () => {
  it("starts once, shows the row as being written at once, and reloads when the writing ends", async () => {
    mount();
    await open_with([summary("f", "partial")]);
    const again = () => fireEvent.click(within(row("f")).getByRole("button", { name: "Try the unfinished sections again" }));
    again();
    expect(row_line("f")).toBe("Writing…");
    expect(within(row("f")).queryByRole("button", { name: "Try the unfinished sections again" })).toBeNull();
    await settle();
    expect(fake.pending("artifact_generate")).toBe(1);
    fake.fail("artifact_generate", "The document could not be written");
    await settle();
    expect(screen.getByText("The document could not be written")).toBeTruthy();
    expect(fake.pending("artifacts_list")).toBe(1);
  });
});

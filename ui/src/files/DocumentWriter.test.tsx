import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { brief_to_ready } from "../test/brief_to_ready";
import type { Artifact, ArtifactSection } from "../native/records";
import { DocumentWriter, type DocumentWriterProps } from "./DocumentWriter";
import { section_body } from "./document_sections";
import { render_markdown } from "../markdown/render_markdown";
import { UNREADABLE_REPLY } from "../native/error_text";

vi.mock("../markdown/render_markdown", async (original) => {
  const real = await original<typeof import("../markdown/render_markdown")>();
  return { ...real, render_markdown: vi.fn(real.render_markdown) };
});

const settle = () => act(flush);

function section(key: string, extra: Partial<ArtifactSection> = {}): ArtifactSection {
  return { key, title: `Title ${key}`, status: "pending", markdown: null, citations: [], ...extra };
}

function artifact(cuid: string, status: string, sections: ArtifactSection[], extra: Partial<Artifact> = {}): Artifact {
  return { cuid, title: `Doc ${cuid}`, status, markdown: null, showCitations: true, sections, ...extra };
}

const for_doc = (cuid: string) => (args: Record<string, unknown>) => args.cuid === cuid;

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});
afterEach(() => vi.useRealTimers());

function mount(overrides: Partial<DocumentWriterProps> = {}) {
  const props: DocumentWriterProps = {
    projectUuid: "p1",
    artifactCuid: "a1",
    onBack: vi.fn(),
    onGone: vi.fn(),
    ...overrides,
  };
  const view = render(<DocumentWriter {...props} />);
  const show = (next: Partial<DocumentWriterProps>) => {
    Object.assign(props, next);
    view.rerender(<DocumentWriter {...props} />);
  };
  return { props, view, show };
}

const progress = (event: string, payload: Record<string, unknown>) =>
  act(() => fake.emit("artifact:progress", { event, artifactCuid: "a1", ...payload }));

describe("loading the document", () => {
  it.each([
    { error: 'Error: /v1/artifacts/get returned 404 Not Found: {"code":"NOT_FOUND"}', gone: true },
    { error: "artifact not found", gone: true },
    { error: "The document was Not Found", gone: false },
  ])("a failure reading $error closes the view: $gone", async ({ error, gone }) => {
    const { props } = mount();
    await settle();
    fake.fail("artifact_get", error);
    await settle();
    expect(props.onGone).toHaveBeenCalledTimes(gone ? 1 : 0);
    expect(screen.queryByText(error) !== null).toBe(!gone);
    if (!gone) {
      fireEvent.click(screen.getByRole("button", { name: "Back to chat" }));
      expect(props.onBack).toHaveBeenCalledTimes(1);
    }
  });

  it("a reply without the document shows the error, not a spinner for ever", async () => {
    mount();
    await settle();
    fake.answer("artifact_get", {});
    await settle();
    expect(screen.getByText(UNREADABLE_REPLY)).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("a failed write goes back to the briefing with its error and Write it, and stays there after the reload", async () => {
    Element.prototype.scrollIntoView = () => undefined;
    const briefing = artifact("a1", "briefing", [section("s1")]);
    mount();
    await settle();
    fake.answer("artifact_get", { artifact: briefing });
    await settle();
    await brief_to_ready(fake);
    fireEvent.click(screen.getByRole("button", { name: "Write it" }));
    await settle();
    fake.fail("artifact_generate", "request failed: offline");
    await settle();
    fake.answer("artifact_get", { artifact: briefing });
    await settle();
    fake.answer("artifact_brief_history", { turns: [] });
    await settle();
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Write it" }));
    await settle();
    expect(fake.pending("artifact_generate")).toBe(1);
  });

  it("shows a spinner, then the briefing for a document being scoped", async () => {
    mount();
    await settle();
    expect(screen.getByRole("status")).toBeTruthy();
    fake.answer("artifact_get", { artifact: artifact("a1", "briefing", []) });
    await settle();
    expect(screen.getByText("Briefing")).toBeTruthy();
    expect(fake.names()).toContain("artifact_brief_history");
  });

  it("applies only the newest document: A answered after B is dropped, and so is A's late not-found", async () => {
    const { props, show } = mount();
    await settle();
    show({ artifactCuid: "b1" });
    await settle();
    fake.answer("artifact_get", { artifact: artifact("b1", "ready", [section("s", { markdown: "Text of B" })]) }, for_doc("b1"));
    await settle();
    fake.answer("artifact_get", { artifact: artifact("a1", "ready", [section("s", { markdown: "Text of A" })]) }, for_doc("a1"));
    await settle();
    expect(screen.getByText("Text of B")).toBeTruthy();
    expect(screen.queryByText("Text of A")).toBeNull();

    show({ artifactCuid: "a1" });
    await settle();
    show({ artifactCuid: "b1" });
    await settle();
    fake.fail("artifact_get", "artifact not found", for_doc("a1"));
    await settle();
    expect(props.onGone).not.toHaveBeenCalled();
  });
});

describe("the written document", () => {
  it.each([
    { name: "stored text", s: section("k", { markdown: "Stored" }), streamed: "Streamed", shows: "text:Stored" },
    { name: "empty stored text wins", s: section("k", { markdown: "" }), streamed: "Streamed", shows: "waiting" },
    { name: "no stored text", s: section("k"), streamed: "Streamed", shows: "text:Streamed" },
    { name: "nothing yet", s: section("k"), streamed: undefined, shows: "waiting" },
    {
      name: "failed with stored text",
      s: section("k", { status: "failed", markdown: "Stored", errorMessage: "Ran out of time" }),
      streamed: undefined,
      shows: "failed:Ran out of time",
    },
    {
      name: "failed without a message",
      s: section("k", { status: "failed" }),
      streamed: undefined,
      shows: "failed:This section could not be written.",
    },
  ])("section with $name", ({ s, streamed, shows }) => {
    const body = section_body(s, streamed);
    const seen = body.kind === "text" ? `text:${body.markdown}` : body.kind === "failed" ? `failed:${body.message}` : "waiting";
    expect(seen).toBe(shows);
  });

  it("shows gap notes and one chip per distinct citation title", async () => {
    const cited = [{ title: "Annual report" }, { title: "Broker note" }, { title: "Annual report" }];
    mount();
    await settle();
    fake.answer("artifact_get", {
      artifact: artifact("a1", "partial", [
        section("none", { status: "thin", gapNote: "coverage_none", markdown: "Some", citations: cited }),
        section("low", { status: "thin", gapNote: "coverage_low", markdown: "More" }),
      ]),
    });
    await settle();
    expect(screen.getByText("The material found for this section was not really about it. More research would help.")).toBeTruthy();
    expect(screen.getByText("The project holds little material on this section.")).toBeTruthy();
    const chips = Array.from(document.querySelectorAll("[data-slot=citation-chip]")).map((c) => c.textContent);
    expect(chips).toEqual(["Annual report", "Broker note"]);
  });

  it("hides the chips when the document does not show citations", async () => {
    mount();
    await settle();
    fake.answer("artifact_get", {
      artifact: artifact("a1", "ready", [section("s", { markdown: "x", citations: [{ title: "A" }] })], { showCitations: false }),
    });
    await settle();
    expect(document.querySelectorAll("[data-slot=citation-chip]")).toHaveLength(0);
  });

  it("fills sections from the stream, keeps stored text, and reloads at each finished section", async () => {
    vi.useFakeTimers();
    const rendered = () => act(() => vi.advanceTimersByTime(120));
    mount();
    await settle();
    fake.answer("artifact_get", {
      artifact: artifact("a1", "generating", [section("open"), section("kept", { markdown: "Stored already" })]),
    });
    await settle();
    expect(screen.getByText("Writing")).toBeTruthy();
    await progress("delta", { key: "open", markdown: "First " });
    await progress("delta", { key: "open", markdown: "words" });
    await progress("delta", { key: "kept", markdown: "ignored" });
    await progress("delta", { markdown: "no key" });
    act(() => fake.emit("artifact:progress", { event: "delta", artifactCuid: "other", key: "open", markdown: "other doc" }));
    rendered();
    expect(document.querySelector("[data-section=open]")!.textContent).toContain("First words");
    expect(document.querySelector("[data-section=kept]")!.textContent).toContain("Stored already");
    expect(document.body.textContent).not.toContain("other doc");

    await progress("section-done", { key: "open" });
    await progress("section-done", {});
    expect(fake.pending("artifact_get")).toBe(2);
    expect(document.querySelector("[data-section=open]")!.textContent).toContain("Waiting");
    // The newer reload answers first; the older one must not put the section back to "Waiting".
    let seen = 0;
    const newer = () => ++seen === 2;
    fake.answer("artifact_get", { artifact: artifact("a1", "generating", [section("open", { markdown: "Saved words" })]) }, newer);
    const stale = artifact("a1", "generating", [section("open")]);
    fake.answer("artifact_get", { artifact: stale });
    await settle();
    rendered();
    expect(document.querySelector("[data-section=open]")!.textContent).toContain("Saved words");
  });

  it("50 pieces streamed into one of 8 sections render only that section, at most once per 120 ms", async () => {
    vi.useFakeTimers();
    mount();
    await settle();
    const keys = ["s1", "s2", "s3", "s4", "s5", "s6", "s7", "live"];
    const sections = keys.map((key) => (key === "live" ? section(key) : section(key, { markdown: `Stored ${key}` })));
    fake.answer("artifact_get", { artifact: artifact("a1", "generating", sections) });
    await settle();
    vi.mocked(render_markdown).mockClear();
    let streamed = "";
    for (let i = 0; i < 50; i++) {
      streamed += `w${i} `;
      await progress("delta", { key: "live", markdown: `w${i} ` });
      act(() => vi.advanceTimersByTime(10));
    }
    act(() => vi.advanceTimersByTime(120));
    const texts = vi.mocked(render_markdown).mock.calls.map(([text]) => text);
    expect(texts.filter((text) => text.startsWith("Stored"))).toEqual([]);
    expect(texts.length).toBeLessThanOrEqual(Math.ceil((50 * 10) / 120) + 1);
    expect(texts.at(-1)).toBe(streamed);
  });

  it("ends its subscription when it closes, even when the subscription is confirmed later", async () => {
    fake.hold_listens = true;
    const { view } = mount();
    await settle();
    view.unmount();
    fake.confirm_listens();
    await settle();
    expect(fake.subscriptions).toHaveLength(0);
    expect(() => fake.emit("artifact:progress", { event: "section-done", artifactCuid: "a1" })).not.toThrow();
    expect(fake.pending("artifact_get")).toBe(1);
  });
});

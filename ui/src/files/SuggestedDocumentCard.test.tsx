import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { DOCUMENT_CREATED_EVENT } from "../kit/page_events";
import { SuggestedDocumentCard, type SuggestedDocumentCardProps } from "./SuggestedDocumentCard";
import { forget_templates } from "./template_cache";
import { UNREADABLE_REPLY } from "../native/error_text";

const settle = () => act(flush);
const TEMPLATES = {
  templates: [
    { cuid: "tpl_memo", sku: "investment-memo", name: "Investment memo", sections: [] },
    { cuid: "tpl_credit", sku: "credit-brief", name: "Credit brief", sections: [] },
  ],
};

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
  forget_templates();
});

function mount(overrides: Partial<SuggestedDocumentCardProps> = {}) {
  const props: SuggestedDocumentCardProps = {
    suggestion: { templateSku: "credit-brief", templateName: "Credit brief", context: "For the lenders" },
    projectUuid: "p1",
    started: null,
    onStarted: vi.fn(),
    onOpenArtifact: vi.fn(),
    ...overrides,
  };
  const view = render(<SuggestedDocumentCard {...props} />);
  return { props, view };
}

const start = () => fireEvent.click(screen.getByRole("button", { name: "Start" }));

describe("suggested-document card", () => {
  it.each([
    { name: "no project", overrides: { projectUuid: null } },
    { name: "no way to open", overrides: { onOpenArtifact: undefined } },
  ])("shows nothing with $name", ({ overrides }) => {
    const { view } = mount(overrides);
    expect(view.container.innerHTML).toBe("");
  });

  it("shows the started document as a button that opens it", () => {
    const { props } = mount({ started: { cuid: "a9", title: "Lenders' brief" } });
    fireEvent.click(screen.getByRole("button", { name: /Lenders' brief.*View document/ }));
    expect(props.onOpenArtifact).toHaveBeenCalledWith("a9");
  });

  it("creates, tells the chat and the panel, seeds the briefing, then opens the document, in that order", async () => {
    const order: string[] = [];
    const heard = vi.fn((e: Event) => order.push(`event:${(e as CustomEvent).detail}`));
    window.addEventListener(DOCUMENT_CREATED_EVENT, heard);
    const { props } = mount({
      onStarted: vi.fn(() => order.push("started")),
      onOpenArtifact: vi.fn(() => order.push("open")),
    });
    start();
    await settle();
    expect(screen.getByRole("button", { name: "Starting…" }).hasAttribute("disabled")).toBe(true);
    fake.answer("artifact_templates", TEMPLATES);
    await settle();
    expect(fake.calls.find((c) => c.name === "artifact_create")!.args).toEqual({
      projectUuid: "p1",
      templateCuid: "tpl_credit",
      title: null,
    });
    fake.answer("artifact_create", { artifact: { cuid: "a2", title: "Credit brief" } });
    await settle();
    expect(order).toEqual(["started", "event:p1"]);
    expect(props.onStarted).toHaveBeenCalledWith("a2", "Credit brief");
    expect(fake.calls.find((c) => c.name === "artifact_brief")!.args).toEqual({
      projectUuid: "p1",
      cuid: "a2",
      message: "For the lenders",
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    fake.fail("artifact_brief", "busy");
    await settle();
    expect(logged).toHaveBeenCalledWith("[artifacts] seed turn failed:", "busy");
    expect(order).toEqual(["started", "event:p1", "open"]);
    expect(props.onOpenArtifact).toHaveBeenCalledWith("a2");
    window.removeEventListener(DOCUMENT_CREATED_EVENT, heard);
  });

  it("a sku no longer offered fails with its text and creates nothing; the cache is kept", async () => {
    mount({ suggestion: { templateSku: "gone-sku", templateName: "Old", context: "x" } });
    start();
    await settle();
    fake.answer("artifact_templates", TEMPLATES);
    await settle();
    expect(screen.getByText("That document type is no longer available.")).toBeTruthy();
    expect(fake.names()).not.toContain("artifact_create");
    start();
    await settle();
    expect(fake.pending("artifact_templates")).toBe(0);
  });

  it.each([{ reply: {} }, { reply: null }, { reply: { artifact: {} } }])(
    "an answer $reply without the new document shows the error and starts nothing",
    async ({ reply }) => {
      const { props } = mount();
      start();
      await settle();
      fake.answer("artifact_templates", TEMPLATES);
      await settle();
      fake.answer("artifact_create", reply);
      await settle();
      expect(screen.getByText(UNREADABLE_REPLY)).toBeTruthy();
      expect(props.onStarted).not.toHaveBeenCalled();
      expect(fake.names()).not.toContain("artifact_brief");
      expect(screen.getByRole("button", { name: "Start" }).hasAttribute("disabled")).toBe(false);
    },
  );

  it("after the template list failed, the next start asks again", async () => {
    mount();
    start();
    await settle();
    fake.fail("artifact_templates", "offline");
    await settle();
    expect(screen.getByText("offline")).toBeTruthy();
    start();
    await settle();
    expect(fake.pending("artifact_templates")).toBe(1);
    expect(screen.queryByText("offline")).toBeNull();
  });

  it.each([
    { name: "the card is gone", leave: "unmount" },
    { name: "another project is shown", leave: "project" },
  ])("does not open the document when $name by the time the seed answers", async ({ leave }) => {
    const { props, view } = mount();
    start();
    await settle();
    fake.answer("artifact_templates", TEMPLATES);
    await settle();
    fake.answer("artifact_create", { artifact: { cuid: "a2", title: "Credit brief" } });
    await settle();
    if (leave === "unmount") view.unmount();
    else view.rerender(<SuggestedDocumentCard {...props} projectUuid="p2" />);
    fake.answer("artifact_brief", { complete: false });
    await settle();
    expect(props.onOpenArtifact).not.toHaveBeenCalled();
  });
});

import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { DocumentBriefing, ready_text, type DocumentBriefingProps } from "./DocumentBriefing";
import { unrecorded, unsettled_sends } from "./unsettled_sends";
import { render_markdown } from "../markdown/render_markdown";

vi.mock("../markdown/render_markdown", async (original) => {
  const real = await original<typeof import("../markdown/render_markdown")>();
  return { ...real, render_markdown: vi.fn(real.render_markdown) };
});

// A whole journey through several renders; a busy machine can stretch it past the default.
const SLOW_JOURNEY_MS = 20_000;

const settle = () => act(flush);

let fake: FakeNative;
let scrolled: ScrollIntoViewOptions[];
beforeEach(() => {
  fake = install_fake_native();
  unsettled_sends.clear();
  scrolled = [];
  Element.prototype.scrollIntoView = function (options?: boolean | ScrollIntoViewOptions) {
    scrolled.push(options as ScrollIntoViewOptions);
  };
});

async function mount(history: unknown = { turns: [], opener: "Who will read it?" }) {
  const props: DocumentBriefingProps = {
    projectUuid: "p1",
    cuid: "a1",
    title: "Credit brief",
    onBack: vi.fn(),
    onWrite: vi.fn(),
    onAddResearch: vi.fn(),
  };
  render(<DocumentBriefing {...props} />);
  await settle();
  fake.answer("artifact_brief_history", history);
  await settle();
  return props;
}

const box = () => screen.getByPlaceholderText("What does this document need to do?") as HTMLTextAreaElement;
const turn = (cuid: string, role: string, content: string) => ({ cuid, role, content });

function type_and_enter(text: string, key: KeyboardEventInit = {}) {
  fireEvent.change(box(), { target: { value: text } });
  return fireEvent.keyDown(box(), { key: "Enter", ...key });
}

describe("briefing rules", () => {
  const earlier = [turn("t1", "user", "Earlier"), turn("t2", "assistant", "Noted")];
  const again = { message: "Again", turns_before: 2 };
  it.each([
    { name: "as many turns as before", sends: [again], history: earlier, left: ["Again"] },
    { name: "fewer turns than before", sends: [again], history: earlier.slice(0, 1), left: ["Again"] },
    { name: "one more turn, the message", sends: [again], history: [...earlier, turn("t3", "user", "Again")], left: [] },
    {
      name: "the message and its answer",
      sends: [again],
      history: [...earlier, turn("t3", "user", "Again"), turn("t4", "assistant", "Sure")],
      left: [],
    },
    { name: "more turns, another question last", sends: [again], history: [...earlier, turn("t3", "user", "Other")], left: ["Again"] },
    { name: "older turns read after an empty start", sends: [{ ...again, turns_before: 0 }], history: earlier, left: ["Again"] },
    { name: "the message only before the turns shown", sends: [again], history: [turn("t0", "user", "Again"), ...earlier], left: ["Again"] },
    {
      name: "the message, then a later question and its answer",
      sends: [again],
      history: [...earlier, turn("t3", "user", "Again"), turn("t4", "assistant", "Sure"), turn("t5", "user", "Next"), turn("t6", "assistant", "Ok")],
      left: [],
    },
    {
      name: "one question for two sends of the same text",
      sends: [again, { ...again }],
      history: [...earlier, turn("t3", "user", "Again"), turn("t4", "assistant", "Sure")],
      left: ["Again"],
    },
  ])("a failed send, then a read with $name: left unrecorded $left", ({ sends, history, left }) => {
    expect(unrecorded(sends, history).map((send) => send.message)).toEqual(left);
  });

  it.each([
    { sections: null, text: "Ready to write. You can keep talking to change it first." },
    { sections: [], text: "Ready to write. You can keep talking to change it first." },
    { sections: [1, 2, 3], text: "Ready to write — 3 sections. You can keep talking to change it first." },
  ])("ready text with $sections", ({ sections, text }) => {
    expect(ready_text(sections)).toBe(text);
  });
});

describe("the briefing conversation", () => {
  it.each(ODD_LISTS)("turns and suggestions given $odd: those that are objects show", async ({ list, kept }) => {
    await mount({ turns: list(turn("t1", "user", "For the lenders"), turn("t2", "assistant", "Noted")), opener: "Who will read it?" });
    expect(document.querySelectorAll("[data-role]").length).toBe(kept ? 2 : 1); // the turns, or the opener alone
    expect(screen.queryByText("Who will read it?") === null).toBe(kept);
    type_and_enter("Add peers");
    await settle();
    fake.answer("artifact_brief", { complete: false, suggestions: list({ sku: "peer", name: "Peer comparison", orderable: true }) });
    await settle();
    fake.answer("artifact_brief_history", {
      turns: list(turn("t1", "user", "Add peers"), turn("t2", "assistant", "Noted")),
      opener: "Who will read it?",
    });
    await settle();
    expect(document.querySelectorAll("[data-role]").length).toBe(kept ? 2 : 1); // the turns, or the opener alone
    expect(screen.queryByText("Peer comparison") !== null).toBe(kept);
  });

  it("sends on Enter as a pending turn, shows Thinking, then the service's turns and the ready box", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    const props = await mount();
    expect(screen.getByText("Who will read it?")).toBeTruthy();
    const enter = type_and_enter("  For the lenders\nonly  ");
    expect(enter).toBe(false); // the default (a line break) was prevented
    await settle();
    expect(box().value).toBe("");
    expect(screen.queryByText("Who will read it?")).toBeNull();
    const pending = document.querySelector("[data-role=user]")!;
    expect(pending.textContent).toBe("For the lenders\nonly");
    expect(screen.getByText("Thinking")).toBeTruthy();
    expect(fake.calls.find((c) => c.name === "artifact_brief")!.args).toEqual({
      projectUuid: "p1",
      cuid: "a1",
      message: "For the lenders\nonly",
    });

    fake.answer("artifact_brief", {
      complete: true,
      sections: [{}, {}],
      suggestions: [
        { sku: "peer", name: "Peer comparison", why: "Needs peers", orderable: true },
        { sku: "forensic", name: "Forensic check", why: "Quality", orderable: false, blockedReason: "Public filers only" },
      ],
    });
    await settle();
    fake.answer("artifact_brief_history", {
      turns: [turn("t1", "user", "For the lenders\nonly"), turn("t2", "assistant", "**Noted**")],
    });
    await settle();
    expect(screen.queryByText("Thinking")).toBeNull();
    expect(document.querySelector("[data-role=assistant] strong")!.textContent).toBe("Noted");
    expect(screen.getByText("Ready to write — 2 sections. You can keep talking to change it first.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Write it" }));
    expect(props.onWrite).toHaveBeenCalledTimes(1);

    const blocked = screen.getAllByRole("button", { name: "Add" });
    expect(blocked[1].hasAttribute("disabled")).toBe(true);
    expect(blocked[1].getAttribute("title")).toBe("Public filers only");
    fireEvent.click(blocked[0]);
    expect(props.onAddResearch).toHaveBeenCalledWith("peer");
    expect(scrolled.at(-1)).toEqual({ behavior: "smooth", block: "end" });
  }, SLOW_JOURNEY_MS);

  it("scrolls once the newest answer's text is in the page", async () => {
    await mount();
    const page_at_scroll: string[] = [];
    Element.prototype.scrollIntoView = () => page_at_scroll.push(document.body.textContent ?? "");
    type_and_enter("Scope it");
    await settle();
    fake.answer("artifact_brief", { complete: false });
    await settle();
    fake.answer("artifact_brief_history", { turns: [turn("t1", "user", "Scope it"), turn("t2", "assistant", "A long **answer**")] });
    await settle();
    expect(page_at_scroll.at(-1)).toContain("A long answer");
  });

  it("typing renders none of the answers again", async () => {
    await mount({ turns: [turn("t1", "assistant", "**One**"), turn("t2", "assistant", "Two")], opener: null });
    vi.mocked(render_markdown).mockClear();
    for (const text of ["W", "Wh", "Who"]) fireEvent.change(box(), { target: { value: text } });
    await settle();
    expect(render_markdown).not.toHaveBeenCalled();
    expect(screen.getByText("One").tagName).toBe("STRONG");
  });

  it("shows the user's text as plain text, never as markup", async () => {
    await mount();
    type_and_enter("<b>bold?</b>");
    await settle();
    expect(document.querySelector("[data-role=user] b")).toBeNull();
    expect(screen.getByText("<b>bold?</b>")).toBeTruthy();
  });

  it.each([
    { name: "blank text", text: "   ", key: {}, prevented: true },
    { name: "Shift with Enter", text: "a line", key: { shiftKey: true }, prevented: false },
    { name: "an input method composing", text: "かな", key: { isComposing: true }, prevented: false },
    { name: "the Enter that ends a composition (keyCode 229)", text: "かな", key: { keyCode: 229 }, prevented: false },
  ])("Enter with $name sends nothing", async ({ text, key, prevented }) => {
    await mount();
    const enter = type_and_enter(text, key);
    expect(enter).toBe(!prevented);
    await settle();
    expect(fake.pending("artifact_brief")).toBe(0);
  });

  it("Enter while a message is being sent adds no line break and sends nothing more", async () => {
    await mount();
    type_and_enter("first");
    await settle();
    expect(type_and_enter("second")).toBe(false);
    await settle();
    expect(fake.pending("artifact_brief")).toBe(1);
    expect(screen.getByRole("button", { name: "Send" }).hasAttribute("disabled")).toBe(true);
  });

  it.each([
    { name: "the service recorded it", reload: "longer", error: false, turn: true, boxed: "" },
    { name: "the reload fails too", reload: "fail", error: true, turn: true, boxed: "" },
    { name: "the service did not record it", reload: "same", error: true, turn: false, boxed: "Again" },
  ])("a failed send when $name keeps the message", async ({ reload, error, turn: shown, boxed }) => {
    const earlier = { turns: [turn("t1", "user", "Earlier")], opener: null };
    await mount(earlier);
    type_and_enter("Again");
    await settle();
    fake.fail("artifact_brief", "request failed: timed out");
    await settle();
    if (reload === "fail") fake.fail("artifact_brief_history", "history down");
    else if (reload === "same") fake.answer("artifact_brief_history", earlier);
    else fake.answer("artifact_brief_history", { turns: [turn("t1", "user", "Earlier"), turn("t2", "user", "Again")] });
    await settle();
    expect(screen.queryByText("request failed: timed out") !== null).toBe(error);
    expect(screen.queryByText("history down")).toBeNull();
    const questions = Array.from(document.querySelectorAll("[data-role=user]"), (e) => e.textContent);
    expect(questions).toEqual(shown ? ["Earlier", "Again"] : ["Earlier"]);
    expect(box().value).toBe(boxed);
  });

  const OLDER = { turns: [turn("t1", "user", "Earlier"), turn("t2", "assistant", "Noted")], opener: null };
  it.each([
    {
      name: "the reload fails, then the slow opening read answers",
      after_send_fails: [
        () => fake.fail_latest("artifact_brief_history", "history down"),
        () => fake.answer("artifact_brief_history", { turns: [], opener: "Who will read it?" }),
      ],
    },
    {
      name: "the slow opening read answers older turns, then the reload the same",
      after_send_fails: [
        () => fake.answer("artifact_brief_history", OLDER),
        () => fake.answer_latest("artifact_brief_history", OLDER),
      ],
    },
  ])("a failed send that was not recorded goes back to the box when $name", async ({ after_send_fails }) => {
    render(<DocumentBriefing projectUuid="p1" cuid="a1" title="Brief" onBack={vi.fn()} onWrite={vi.fn()} onAddResearch={vi.fn()} />);
    await settle();
    type_and_enter("Again");
    await settle();
    fake.fail("artifact_brief", "request failed: timed out");
    await settle();
    for (const step of after_send_fails) {
      step();
      await settle();
    }
    expect(box().value).toBe("Again");
    expect(screen.getByText("request failed: timed out")).toBeTruthy();
    expect(Array.from(document.querySelectorAll("[data-role=user]"), (e) => e.textContent)).not.toContain("Again");
  });

  it.each([
    { name: "holds it before the newer question", second_fails: false, history: ["First", "Second"], boxed: "" },
    { name: "holds only the newer question", second_fails: false, history: ["Second"], boxed: "First" },
    { name: "holds only the newer question, whose send failed too", second_fails: true, history: ["Second"], boxed: "First" },
  ])("a message whose send and reload failed stays out of the box when a later read $name", async ({ second_fails, history, boxed }) => {
    await mount({ turns: [], opener: null });
    type_and_enter("First");
    await settle();
    fake.fail("artifact_brief", "request failed: timed out");
    await settle();
    fake.fail("artifact_brief_history", "history down");
    await settle();
    type_and_enter("Second");
    await settle();
    if (second_fails) fake.fail("artifact_brief", "request failed: again");
    else fake.answer("artifact_brief", { complete: false });
    await settle();
    fake.answer("artifact_brief_history", {
      turns: history.flatMap((q, i) => [turn(`q${i}`, "user", q), turn(`a${i}`, "assistant", `On ${q}`)]),
    });
    await settle();
    expect(box().value).toBe(boxed);
    expect(screen.queryByText("request failed: again")).toBeNull();
    expect(Array.from(document.querySelectorAll("[data-role=user]"), (e) => e.textContent)).toEqual(history);
  });

  // A failed send whose fate was unknown when another document took the pane
  // is settled when its own document's briefing shows again.
  it.each([
    { name: "its reload failed", in_flight: false, history: [], boxed: "First" },
    { name: "its reload failed; the service kept it", in_flight: false, history: ["First"], boxed: "" },
    { name: "it failed after the switch", in_flight: true, history: [], boxed: "First" },
    { name: "it failed after the switch; the service kept it", in_flight: true, history: ["First"], boxed: "" },
  ])("a message sent before switching documents when $name", async ({ in_flight, history, boxed }) => {
    const view = (cuid: string) => (
      <DocumentBriefing key={cuid} projectUuid="p1" cuid={cuid} title="Brief" onBack={vi.fn()} onWrite={vi.fn()} onAddResearch={vi.fn()} />
    );
    const { rerender } = render(view("a1"));
    await settle();
    fake.answer("artifact_brief_history", { turns: [], opener: null });
    await settle();
    type_and_enter("First");
    await settle();
    const fail_send = async () => {
      fake.fail("artifact_brief", "request failed: timed out");
      await settle();
      fake.fail("artifact_brief_history", "history down");
      await settle();
    };
    if (!in_flight) await fail_send();
    rerender(view("a2"));
    await settle();
    fake.answer("artifact_brief_history", { turns: [], opener: null }, (args) => args.cuid === "a2");
    await settle();
    expect(box().value).toBe("");
    if (in_flight) await fail_send();
    rerender(view("a1"));
    await settle();
    fake.answer("artifact_brief_history", { turns: history.map((q, i) => turn(`q${i}`, "user", q)), opener: null });
    await settle();
    expect(box().value).toBe(boxed);
    expect(Array.from(document.querySelectorAll("[data-role=user]"), (e) => e.textContent)).toEqual(history);
  });

  it("the newest history read wins: the opening read answering last does not roll back", async () => {
    render(<DocumentBriefing projectUuid="p1" cuid="a1" title="Brief" onBack={vi.fn()} onWrite={vi.fn()} onAddResearch={vi.fn()} />);
    await settle();
    type_and_enter("Scope it");
    await settle();
    fake.answer("artifact_brief", { complete: false });
    await settle();
    fake.answer_latest("artifact_brief_history", { turns: [turn("t1", "user", "Scope it"), turn("t2", "assistant", "Scoped")] });
    await settle();
    fake.answer("artifact_brief_history", { turns: [], opener: "Who will read it?" });
    await settle();
    expect(screen.getByText("Scoped")).toBeTruthy();
    expect(screen.queryByText("Who will read it?")).toBeNull();
  });

  it("reopening shows no ready box until a new answer says the brief is complete", async () => {
    await mount({ turns: [turn("t1", "user", "Scope"), turn("t2", "assistant", "Done")], opener: "Hidden" });
    expect(screen.queryByText(/Ready to write/)).toBeNull();
    expect(screen.queryByText("Hidden")).toBeNull();
  });
});

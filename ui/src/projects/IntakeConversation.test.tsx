import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { IntakeConversation, type IntakeConversationProps } from "./IntakeConversation";

// Each case is a conversation through many renders; a busy machine can stretch one past the default.
vi.setConfig({ testTimeout: 20_000 });

const ACTIVITY = "entity:resolve-activity";
const AUTOMATIC = "A general overview — the basics of the business.";

async function setup(initial: Partial<IntakeConversationProps> = {}) {
  const fake = install_fake_native();
  const onCreate = vi.fn();
  let props: IntakeConversationProps = { onCreate, busy: false, error: null, ...initial };
  const view = render(<IntakeConversation {...props} />);
  await act(flush);
  const rerender = async (next: Partial<IntakeConversationProps>) => {
    props = { ...props, ...next };
    view.rerender(<IntakeConversation {...props} />);
    await act(flush);
  };
  return { fake, onCreate, view, rerender };
}

const box = () => document.querySelector<HTMLTextAreaElement>("textarea[aria-label=Message]")!;
const dialog_element = () => document.querySelector<HTMLElement>("[role=dialog]")!;
const checkboxes = () => [...dialog_element().querySelectorAll<HTMLButtonElement>("[role=checkbox]")];
function send(text: string) {
  fireEvent.change(box(), { target: { value: text } });
  fireEvent.keyDown(box(), { key: "Enter" });
}
const settle = (fake: FakeNative, name: string, value: unknown) =>
  act(async () => {
    fake.answer(name, value);
    await flush();
  });
const refuse = (fake: FakeNative, name: string, error: string) =>
  act(async () => {
    fake.fail(name, error);
    await flush();
  });
const args_of = (fake: FakeNative, name: string) => fake.calls.filter((c) => c.name === name).map((c) => c.args);
const kinds = () => [...document.querySelectorAll("[data-message-id]")].map((e) => e.getAttribute("data-entry"));
const last_entry = () => [...document.querySelectorAll<HTMLElement>("[data-message-id]")].at(-1)!;
// Finds a button by its text or accessible label without the cost of role queries.
function button(name: string, within_element: ParentNode = document): HTMLButtonElement {
  const hits = [...within_element.querySelectorAll("button")].filter(
    (b) => b.getAttribute("aria-label") === name || b.textContent?.trim() === name,
  );
  if (hits.length !== 1) throw new Error(`${hits.length} buttons named ${name}`);
  return hits[0];
}
const click = (name: string) => fireEvent.click(button(name));

const rec = (sku: string, name: string, extra = {}) => ({
  sku,
  name,
  why: `${name} helps.`,
  prefill: { business: "Nordic wind" },
  fromCents: 1000,
  orderable: true,
  blockedReason: null,
  ...extra,
});
const question = (text: string, extra = {}) => ({ kind: "question", transcript: [`q:${text}`], text, ...extra });
const market_done = {
  kind: "recommendation",
  transcript: ["t1", "t2"],
  projectTitle: "Nordic wind",
  subjectKind: "market",
  subjectName: "Nordic wind",
  subjectDomain: null,
  rationale: "You want the market sized.",
  recommendations: [rec("market-map", "Market map"), rec("peer-comparison", "Peer comparison", { why: "" })],
};
const company_done = {
  ...market_done,
  projectTitle: "Halvorsen",
  subjectKind: "company",
  subjectName: "Halvorsen",
  subjectDomain: "halvorsen.example",
  rationale: "You are weighing a supplier.",
};
const resolved = (state = "S-resolved") => ({
  status: "resolved",
  trace: [],
  state,
  candidate: {
    fields: {
      displayName: { value: "Halvorsen Marine", source: "registry" },
      listingStatus: { value: "public", source: "registry", note: "Oslo Børs", warn: "Check the class of shares" },
      primaryTicker: { value: "HAL", source: "model" },
      domain: { value: "<a href='x'>halvorsen.example</a>", source: "fetched" },
    },
    description: "Builds winches.",
    registryBacked: false,
    warnings: ["Two entities share the name."],
    unresolved: ["Ultimate owner"],
    secondaryListings: [{ ticker: "HALV", mic: "XSTO", kind: "depositary receipt" }],
  },
});

// A finished interview about a company, with its first lookup waiting for an answer.
async function in_company_mode() {
  const ctx = await setup();
  send("Halvorsen");
  await settle(ctx.fake, "project_interview", company_done);
  return ctx;
}

describe("interview turns", () => {
  it("answers a question about a named company by itself at most twice, then shows the third", async () => {
    const { fake } = await setup();
    send("  Halvorsen Marine  ");
    expect(args_of(fake, "project_interview")).toEqual([{ transcript: [], message: "Halvorsen Marine" }]);
    const about = { subjectKind: "company", subjectName: "Halvorsen Marine" };
    await settle(fake, "project_interview", question("first", about));
    await settle(fake, "project_interview", question("second", about));
    await settle(fake, "project_interview", question("third", about));
    expect(args_of(fake, "project_interview").slice(1)).toEqual([
      { transcript: ["q:first"], message: AUTOMATIC },
      { transcript: ["q:second"], message: AUTOMATIC },
    ]);
    expect(kinds()).toEqual(["user", "agent"]);
    expect(last_entry().textContent).toBe("third");
    // The next message carries on from the last transcript.
    send("More");
    expect(args_of(fake, "project_interview")[3]).toEqual({ transcript: ["q:third"], message: "More" });
  });

  it.each([
    { name: "no subject name", extra: { subjectKind: "company", subjectName: "" } },
    { name: "another kind", extra: { subjectKind: "market", subjectName: "Wind" } },
  ])("shows a question with $name at once", async ({ extra }) => {
    const { fake } = await setup();
    send("Hello");
    await settle(fake, "project_interview", question("What is it?", extra));
    expect(fake.pending("project_interview")).toBe(0);
    expect(kinds()).toEqual(["user", "agent"]);
  });

  it("moves a finished company interview to a lookup of the subject within the same step", async () => {
    const { fake } = await setup();
    send("Halvorsen");
    await settle(fake, "project_interview", company_done);
    const texts = [...last_entry().querySelectorAll("p")].map((p) => p.textContent);
    expect(texts).toEqual(["You are weighing a supplier.", "Let me make sure I have the right Halvorsen."]);
    expect(args_of(fake, "resolve_entity")).toEqual([
      { input: "Halvorsen", domain: "halvorsen.example", answer: null, selectedUuid: null, state: null },
    ]);
    expect(screen.getByText("Working")).toBeTruthy();
    expect(box().disabled).toBe(true);
    expect(box().placeholder).toBe("Paste their website, or say which one you meant…");
  });

  it("keeps mode, plan and transcript after a failed turn, so the user simply writes again", async () => {
    const { fake } = await setup();
    send("Wind");
    await settle(fake, "project_interview", question("Which market?"));
    send("Nordic");
    await refuse(fake, "project_interview", "/v1/projects/intake returned 500 Internal Server Error: {}");
    expect(last_entry().textContent).toBe("/v1/projects/intake returned 500 Internal Server Error: {}");
    expect(screen.queryByText("Working")).toBeNull();
    expect(document.activeElement).toBe(box());
    send("Nordic");
    expect(args_of(fake, "project_interview")[2]).toEqual({ transcript: ["q:Which market?"], message: "Nordic" });
  });
});

describe("lookups", () => {
  it("shows live steps during a call, then the trace before the question, and hands back the state as received", async () => {
    const { fake } = await in_company_mode();
    act(() => {
      for (let i = 0; i < 5; i++) fake.emit(ACTIVITY, { detail: "Searching registries" });
      fake.emit(ACTIVITY, { detail: "Checking domains", summary: "2 found" });
    });
    const live = document.querySelector("[data-entry=live]")!;
    expect([...live.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["Searching registries×5", "Checking domains — 2 found"]);
    expect(live.querySelector("li:last-child")!.getAttribute("data-current")).toBe("true");

    await settle(fake, "resolve_entity", {
      status: "question",
      trace: [{ detail: "Searching registries" }],
      question: { found: "Two share the name.", why: "", ask: "Which country?", shortcuts: ["Norway"] },
      state: '{"step":1}',
    });
    expect(document.querySelector("[data-entry=live]")).toBeNull();
    expect(kinds()).toEqual(["user", "agent", "activity", "agent"]);
    expect([...last_entry().querySelectorAll("p")].map((p) => p.textContent)).toEqual(["Two share the name.", "Which country?"]);
    click("Norway");
    expect(args_of(fake, "resolve_entity")[1]).toEqual({
      input: "Halvorsen",
      domain: "halvorsen.example",
      answer: "Norway",
      selectedUuid: null,
      state: '{"step":1}',
    });
    expect(button("Norway")).toHaveProperty("disabled", true);
  });

  it("starts a new lookup from a message in company mode while no state is held", async () => {
    const { fake } = await in_company_mode();
    await refuse(fake, "resolve_entity", "the lookup ended without a result");
    expect(button("Add “Halvorsen” as typed")).toBeTruthy();
    send("halvorsen-marine.example");
    expect(args_of(fake, "resolve_entity")[1]).toEqual({
      input: "halvorsen-marine.example",
      domain: "halvorsen.example",
      answer: null,
      selectedUuid: null,
      state: null,
    });
    await refuse(fake, "resolve_entity", "again");
    expect([...document.querySelectorAll("button")].filter((b) => b.textContent === "Add “halvorsen-marine.example” as typed")).toHaveLength(2);
  });

  it("sends a picked candidate's name, website and uuid, and 'None of these' its sentence without a domain", async () => {
    const { fake } = await in_company_mode();
    const ambiguous = {
      status: "ambiguous",
      trace: [],
      question: "Which Halvorsen?",
      state: "S1",
      candidates: [
        { uuid: "u1", name: "Halvorsen Marine", website: "marine.example", productCategory: "Winches" },
        { uuid: "u2", name: "Halvorsen Foods", website: null, productCategory: null },
      ],
    };
    await settle(fake, "resolve_entity", ambiguous);
    expect(screen.getByText("No further detail")).toBeTruthy();
    expect(screen.getByText("marine.example · Winches").closest("a")).toBeNull();
    fireEvent.click(screen.getByText("Halvorsen Marine"));
    fireEvent.click(screen.getByText("Halvorsen Foods"));
    expect(args_of(fake, "resolve_entity")[1]).toEqual({
      input: "Halvorsen",
      domain: "marine.example",
      answer: "Halvorsen Marine",
      selectedUuid: "u1",
      state: "S1",
    });
    expect(args_of(fake, "resolve_entity")).toHaveLength(2);
    expect(kinds().slice(-1)).toEqual(["user"]);
    await settle(fake, "resolve_entity", { ...ambiguous, state: "S2" });
    fireEvent.click(button("None of these", last_entry()));
    expect(last_entry().textContent).toBe("None of those — let me give you the website instead.");
    expect(args_of(fake, "resolve_entity")[2]).toEqual({
      input: "Halvorsen",
      domain: null,
      answer: "None of those — let me give you the website instead.",
      selectedUuid: null,
      state: "S2",
    });
  });

  it("keeps the held state on an unknown status and shows its reason", async () => {
    const { fake } = await in_company_mode();
    await settle(fake, "resolve_entity", { status: "question", trace: [], question: { ask: "Which?" }, state: "KEEP" });
    send("Norway");
    await settle(fake, "resolve_entity", { status: "gave_up", trace: [{ detail: "d" }], reason: "No registry answered.", state: "NEW" });
    expect(kinds().slice(-3)).toEqual(["user", "activity", "error"]);
    expect(last_entry().textContent).toContain("No registry answered.");
    send("Oslo");
    expect(args_of(fake, "resolve_entity")[2].state).toBe("KEEP");
  });

  it("offers 'Not this company' even during a call: nothing sent, state kept, box focused", async () => {
    const { fake } = await in_company_mode();
    await settle(fake, "resolve_entity", resolved("S9"));
    send("Check again");
    expect(fake.pending("resolve_entity")).toBe(1);
    click("Not this company");
    expect(last_entry().textContent).toBe("Understood — which company did you mean? Their website is the quickest way to put me right.");
    expect(fake.pending("resolve_entity")).toBe(1);
    await settle(fake, "resolve_entity", resolved("S9"));
    expect(document.activeElement).toBe(box());
    send("halvorsen.no");
    expect(args_of(fake, "resolve_entity").at(-1)).toMatchObject({ answer: "halvorsen.no", state: "S9" });
  });
});

describe("company card", () => {
  it("shows service texts as text, labels, badges, notes, listings and the folded points", async () => {
    const { fake } = await in_company_mode();
    await settle(fake, "resolve_entity", resolved());
    const card = document.querySelector<HTMLElement>("[data-slot=company-card]")!;
    const in_card = within(card);
    expect(in_card.getByText("Halvorsen Marine")).toBeTruthy();
    expect(in_card.getByText("Partly unverified")).toBeTruthy();
    expect(in_card.getByText("Worth checking before you save")).toBeTruthy();
    expect(in_card.getByText("Publicly listed")).toBeTruthy();
    expect(in_card.getByText("Oslo Børs")).toBeTruthy();
    expect(in_card.getByText("Check the class of shares")).toBeTruthy();
    expect(in_card.getByText("unverified")).toBeTruthy();
    expect(in_card.getByText("from their site")).toBeTruthy();
    expect(in_card.getByText("<a href='x'>halvorsen.example</a>")).toBeTruthy();
    expect(card.querySelector("a")).toBeNull();
    expect(in_card.getByText("Also trades as HALV on XSTO (depositary receipt)")).toBeTruthy();
    expect(button("What we couldn’t establish (1)", card)).toBeTruthy();
  });

  it("hands over the confirmed company once, however often the button is pressed", async () => {
    const { fake, onCreate, rerender } = await in_company_mode();
    await settle(fake, "resolve_entity", resolved());
    const start = button("Start Project");
    fireEvent.click(start);
    fireEvent.click(start);
    expect(onCreate).toHaveBeenCalledTimes(1);
    const project = onCreate.mock.calls[0][0];
    expect(project).toMatchObject({ name: "Halvorsen", subjectKind: "company", products: [] });
    expect(project.entity).toMatchObject({ name: "Halvorsen Marine", submittedName: "Halvorsen", confidence: "low", agentOutput: resolved().candidate });
    expect(project.openingRecommendation).toEqual({
      rationale: "You are weighing a supplier.",
      recommendations: [
        { sku: "market-map", name: "Market map", why: "Market map helps." },
        { sku: "peer-comparison", name: "Peer comparison", why: null },
      ],
    });
    await rerender({ busy: true });
    expect(button("Starting…")).toHaveProperty("disabled", true);
    expect(button("Not this company")).toHaveProperty("disabled", true);
    await rerender({ busy: false, error: "/v1/projects/create returned 402 Payment Required: {}" });
    expect(last_entry().nextElementSibling!.textContent).toBe("/v1/projects/create returned 402 Payment Required: {}");
    fireEvent.click(button("Start Project"));
    expect(onCreate).toHaveBeenCalledTimes(2);
  });

  it("creates the company as typed from an error entry", async () => {
    const { fake, onCreate } = await in_company_mode();
    await settle(fake, "resolve_entity", { status: "not_found", trace: [], reason: "No match." });
    click("Add “Halvorsen” as typed");
    expect(onCreate).toHaveBeenCalledWith({
      name: "Halvorsen",
      subjectKind: "company",
      entity: { name: "Halvorsen", submittedName: "Halvorsen", source: "manual" },
      products: [],
      openingRecommendation: expect.objectContaining({ rationale: "You are weighing a supplier." }),
    });
  });
});

describe("recommendation card", () => {
  async function recommended() {
    const ctx = await setup();
    send("Nordic wind market");
    await settle(ctx.fake, "project_interview", market_done);
    return ctx;
  }
  const card = () => document.querySelector<HTMLElement>("[data-slot=recommendation-card]")!;
  const catalogue = {
    products: [
      { sku: "peer-comparison", name: "Peer comparison", description: "Peers", isPublic: true, orderable: true, fromCents: 2900 },
      { sku: "holdings-review", name: "Holdings review", description: "Private", isPublic: false, orderable: true },
      { sku: "forensic", name: "Forensic check", description: "Accounts", isPublic: true, orderable: false, blockedReason: "Public filers only." },
      { sku: "mgmt", name: "Management background", description: "People", isPublic: true, orderable: true, fromCents: 3900, type: "research" },
      { sku: "deep", name: "Company deep dive", description: "All of it", isPublic: true, orderable: true, fromCents: 4900 },
    ],
  };

  it("removes, adds and edits, then starts with the brief as every product's focus", async () => {
    const { fake, onCreate, rerender } = await recommended();
    expect(within(card()).getByText("Market map helps.")).toBeTruthy();
    expect(card().querySelector("textarea")!).toHaveProperty("value", "You want the market sized.");

    click("Remove Market map");
    click("Add agents");
    expect(fake.names()).toContain("catalogue_list");
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle(fake, "catalogue_list", catalogue);
    const dialog = within(dialog_element());
    expect(dialog.queryByText("Holdings review")).toBeNull();
    const rows = checkboxes();
    expect(rows.map((c) => c.closest("label")!.querySelector("span span")!.firstChild!.textContent)).toEqual([
      "Company deep dive",
      "Forensic check",
      "Management background",
      "Peer comparison",
    ]);
    expect(rows[3]).toHaveProperty("disabled", true);
    expect(rows[3].closest("label")!.title).toBe("Already on this project");
    expect(rows[1].closest("label")!.title).toBe("Public filers only.");
    fireEvent.click(rows[2]);
    fireEvent.click(rows[0]);
    fireEvent.click(button("Add 2", dialog_element()));
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect([...card().querySelectorAll("li span.font-medium")].map((n) => n.textContent)).toEqual([
      "Peer comparison",
      "Management background",
      "Company deep dive",
    ]);

    fireEvent.change(card().querySelector("textarea")!, { target: { value: "  Offshore only \n" } });
    click("Start this project");
    expect(onCreate).toHaveBeenCalledTimes(1);
    expect(onCreate.mock.calls[0][0]).toEqual({
      name: "Nordic wind",
      subjectKind: "market",
      entity: null,
      products: [
        { sku: "peer-comparison", name: "Peer comparison", why: null, prefill: { business: "Nordic wind", focus: "Offshore only" }, quotedCents: 1000 },
        { sku: "mgmt", name: "Management background", why: null, prefill: { focus: "Offshore only" }, quotedCents: 3900 },
        { sku: "deep", name: "Company deep dive", why: null, prefill: { focus: "Offshore only" }, quotedCents: 4900 },
      ],
    });
    expect(within(card()).getByText("Added to your projects")).toBeTruthy();
    expect(card().querySelector("button[aria-label^=Remove]")).toBeNull();

    // A failed creation offers the card again with what it held, and shows the error last.
    await rerender({ busy: true });
    await rerender({ busy: false, error: "request failed: offline" });
    expect(document.querySelector("[role=alert]")!.textContent).toBe("request failed: offline");
    expect(card().querySelector("textarea")!).toHaveProperty("value", "  Offshore only \n");
    expect(card().querySelectorAll("button[aria-label^=Remove]")).toHaveLength(3);
    click("Start this project");
    expect(onCreate).toHaveBeenCalledTimes(2);
  });

  it("shows an empty card and the coming-soon badge, and refuses to start without agents", async () => {
    const { fake, onCreate } = await setup();
    send("Wind market");
    await settle(fake, "project_interview", {
      ...market_done,
      recommendations: [rec("forensic", "Forensic check", { orderable: false, blockedReason: "Public filers only." })],
    });
    expect(within(card()).getByText("Coming soon").title).toBe("Public filers only.");
    click("Remove Forensic check");
    expect(within(card()).getByText("No agents on this project yet. Add at least one to start it.")).toBeTruthy();
    expect(button("Start this project")).toHaveProperty("disabled", true);
    fireEvent.click(button("Start this project"));
    expect(onCreate).not.toHaveBeenCalled();
  });

  it("starts over: everything cleared but the counter and the catalogue, the box focused", async () => {
    const { fake } = await recommended();
    click("Add agents");
    await settle(fake, "catalogue_list", catalogue);
    click("Cancel");
    const last_id = Number(last_entry().getAttribute("data-message-id")!.slice(4));
    click("Start over");
    expect(screen.getByText("Start over?")).toBeTruthy();
    click("Keep going");
    expect(kinds()).toHaveLength(2);
    click("Start over");
    fireEvent.click(button("Start over", document.querySelector("[role=alertdialog]")!));
    await act(flush);
    expect(kinds()).toEqual([]);
    expect(screen.getByText("Let’s set up your research project")).toBeTruthy();
    expect(box().placeholder).toBe("How can I help?");
    expect(document.activeElement).toBe(box());
    send("Second try");
    expect(args_of(fake, "project_interview").at(-1)).toEqual({ transcript: [], message: "Second try" });
    expect(last_entry().getAttribute("data-message-id")).toBe(`row-${last_id + 1}`);
    await settle(fake, "project_interview", market_done);
    click("Add agents");
    expect(args_of(fake, "catalogue_list")).toHaveLength(1);
    expect(dialog_element()).toBeTruthy();
  });

  it.each([
    { name: "a failure answered after a newer success", order: ["answer", "fail"] as const },
    { name: "a success answered after a newer failure", order: ["fail_first", "answer_second"] as const },
  ])("keeps a loaded catalogue: $name", async ({ order }) => {
    const { fake } = await recommended();
    click("Add agents");
    click("Cancel");
    click("Add agents");
    expect(args_of(fake, "catalogue_list")).toHaveLength(2);
    const queue = fake as unknown as { answer: (n: string, v: unknown) => void; fail: (n: string, e: unknown) => void };
    await act(async () => {
      // The fake answers the oldest pending call first.
      if (order[0] === "answer") {
        queue.answer("catalogue_list", catalogue);
        queue.fail("catalogue_list", "late failure");
      } else {
        queue.fail("catalogue_list", "old failure");
        queue.answer("catalogue_list", catalogue);
      }
      await flush();
    });
    expect(screen.queryByText(/failure/)).toBeNull();
    expect(checkboxes()).toHaveLength(4);
  });

  it("shows a failed load until the picker opens again, which asks again", async () => {
    const { fake } = await recommended();
    click("Add agents");
    await refuse(fake, "catalogue_list", "catalogue offline");
    expect(within(dialog_element()).getByText("catalogue offline")).toBeTruthy();
    click("Cancel");
    click("Add agents");
    expect(screen.queryByText("catalogue offline")).toBeNull();
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle(fake, "catalogue_list", catalogue);
    expect(checkboxes()).toHaveLength(4);
    fireEvent.change(screen.getByPlaceholderText("Search agents…"), { target: { value: "zzz" } });
    expect(screen.getByText("Nothing matches that.")).toBeTruthy();
  });
});

describe("the message box", () => {
  it("sends once for two Enter presses in one tick, and not for Shift+Enter or an ending composition", async () => {
    const { fake } = await setup();
    fireEvent.change(box(), { target: { value: "Hello" } });
    fireEvent.keyDown(box(), { key: "Enter", shiftKey: true });
    fireEvent.keyDown(box(), { key: "Enter", isComposing: true });
    fireEvent.keyDown(box(), { key: "Enter", keyCode: 229 });
    expect(fake.names()).toEqual([]);
    fireEvent.keyDown(box(), { key: "Enter" });
    fireEvent.keyDown(box(), { key: "Enter" });
    expect(args_of(fake, "project_interview")).toHaveLength(1);
    expect(box().value).toBe("");
  });

  it.each([
    { text: "   ", sends: false },
    { text: "\n", sends: false },
    { text: " x ", sends: true },
  ])("the send button with '$text'", async ({ text, sends }) => {
    const { fake } = await setup();
    fireEvent.change(box(), { target: { value: text } });
    expect(button("Send")).toHaveProperty("disabled", !sends);
    fireEvent.submit(box().closest("form")!);
    expect(args_of(fake, "project_interview")).toEqual(sends ? [{ transcript: [], message: "x" }] : []);
  });

  it("shows the placeholders in turn and takes the focus when shown", async () => {
    const { fake } = await setup();
    expect(document.activeElement).toBe(box());
    expect(box().placeholder).toBe("How can I help?");
    send("Hi");
    await settle(fake, "project_interview", question("Which?"));
    expect(box().placeholder).toBe("Say a bit more…");
    expect(document.activeElement).toBe(box());
  });

  it("shows agent texts as text, paragraph by paragraph", async () => {
    const { fake } = await setup();
    send("Hi");
    await settle(fake, "project_interview", question("<b>One</b>\n\nTwo\nlines"));
    const paragraphs = [...last_entry().querySelectorAll("p")].map((p) => p.textContent);
    expect(paragraphs).toEqual(["<b>One</b>", "Two\nlines"]);
    expect(last_entry().querySelector("b")).toBeNull();
  });
});

describe("activity and leaving", () => {
  it("a step without content is left out of the live log", async () => {
    const { fake } = await in_company_mode();
    act(() => {
      fake.emit(ACTIVITY, null);
      fake.emit(ACTIVITY, { detail: "Searching registries" });
    });
    const live = document.querySelector("[data-entry=live]")!;
    expect([...live.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["Searching registries"]);
  });

  it("clears activity that arrived outside a call when the next call starts", async () => {
    const { fake } = await in_company_mode();
    await settle(fake, "resolve_entity", { status: "question", trace: [], question: { ask: "Which?" }, state: "S" });
    act(() => fake.emit(ACTIVITY, { detail: "stray" }));
    send("Norway");
    expect(screen.queryByText("stray")).toBeNull();
    act(() => fake.emit(ACTIVITY, { detail: "fresh" }));
    expect(screen.getByText("fresh")).toBeTruthy();
  });

  it("starts nothing after leaving: no automatic answer, no first lookup", async () => {
    const about = { subjectKind: "company", subjectName: "Halvorsen" };
    const first = await setup();
    send("Halvorsen");
    first.view.unmount();
    await settle(first.fake, "project_interview", question("q", about));
    expect(args_of(first.fake, "project_interview")).toHaveLength(1);

    const second = await setup();
    send("Halvorsen");
    second.view.unmount();
    await settle(second.fake, "project_interview", company_done);
    expect(second.fake.names()).not.toContain("resolve_entity");
  });

  it("ends a subscription confirmed after leaving, and lives without one that failed", async () => {
    const fake = install_fake_native();
    fake.hold_listens = true;
    const view = render(<IntakeConversation onCreate={vi.fn()} busy={false} error={null} />);
    await act(flush);
    view.unmount();
    await act(async () => {
      fake.confirm_listens();
      await flush();
    });
    expect(fake.subscriptions).toEqual([]);
    expect(fake.names()).toEqual([]);
    expect(fake.calls.filter((c) => c.name === "plugin:event|unlisten")).toHaveLength(1);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { ProjectChat, type ProjectChatProps } from "./ProjectChat";
import type { ChatTurn, ProjectProduct, ReportListItem } from "../native/records";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { OVERAGE_NEEDED_EVENT } from "../billing/billing_events";
import { RESEARCH_STARTED_EVENT, RUN_REQUESTED_EVENT, send_research_started } from "../kit/page_events";
import { render_markdown } from "../markdown/render_markdown";
import { run_starts } from "./starts_in_flight";

vi.mock("../markdown/render_markdown", async (original) => {
  const real = await original<typeof import("../markdown/render_markdown")>();
  return { ...real, render_markdown: vi.fn(real.render_markdown) };
});

// Whole-screen flows: on a loaded machine the first render alone can take seconds.
vi.setConfig({ testTimeout: 20_000 });

const A = { uuid: "p-a", name: "Halvorsen Marine" };
const B = { uuid: "p-b", name: "Cold chain" };

let native: FakeNative;
beforeEach(() => {
  // A start the fake never answered would otherwise show in the next test's chat.
  run_starts.clear();
  native = install_fake_native();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(async () => {
  // The page-wide question must not outlive its test.
  while (native.pending("project_chat") > 0) native.fail("project_chat", "test ended");
  await settle();
  vi.useRealTimers();
});

async function settle() {
  await act(async () => {
    await flush();
  });
}

function props(project = A, extra: Partial<ProjectChatProps> = {}): ProjectChatProps {
  return { project, onOpenDocument: vi.fn(), onOpenReport: vi.fn(), onOpenArtifact: vi.fn(), ...extra };
}

function user_turn(cuid: string, content: string): ChatTurn {
  return { cuid, role: "user", content, createdAt: "2026-12-17T08:00:00Z" };
}
function answer_turn(cuid: string, content: string, extra: Partial<ChatTurn> = {}): ChatTurn {
  return { cuid, role: "assistant", content, citations: [], recommendedProducts: [], createdAt: "2026-12-17T08:01:00Z", ...extra };
}
const product = (cuid: string, status: string, name = cuid): ProjectProduct => ({ cuid, sku: cuid, name, status, why: null });
const report = (sku: string, fields: Partial<ReportListItem> = {}): ReportListItem => ({
  cuid: `r-${sku}`,
  uuid: `u-${sku}`,
  sku,
  name: sku,
  status: "complete",
  summaryStatus: "written",
  indexState: "indexed",
  ...fields,
});

/** Answers the opening reads of the chat. */
async function answer_opening({
  turns = [] as ChatTurn[],
  products = [] as ProjectProduct[],
  reports = [] as ReportListItem[],
} = {}) {
  await settle();
  native.answer("project_chat_history", { turns });
  native.answer("project_products", { products });
  native.answer("project_reports", { items: reports });
  await settle();
}

async function open_chat(opening: Parameters<typeof answer_opening>[0] = {}, project = A) {
  const view = render(<ProjectChat {...props(project)} />);
  await answer_opening(opening);
  return view;
}

const input = () => screen.getByRole("textbox") as HTMLTextAreaElement;

async function ask(text: string) {
  fireEvent.change(input(), { target: { value: text } });
  fireEvent.keyDown(input(), { key: "Enter" });
  await settle();
}

function events_named(name: string) {
  const seen: unknown[] = [];
  const on = (e: Event) => seen.push((e as CustomEvent).detail);
  window.addEventListener(name, on);
  return { seen, stop: () => window.removeEventListener(name, on) };
}

describe("sending a question", () => {
  it("streams the answer, then shows the stored turns", async () => {
    await open_chat({ turns: [user_turn("t1", "Old question"), answer_turn("t2", "Old answer")] });
    await ask("  How did revenue develop?  ");

    expect(native.calls.at(-1)).toEqual({ name: "project_chat", args: { projectUuid: "p-a", message: "How did revenue develop?" } });
    expect(screen.getByText("How did revenue develop?")).toBeTruthy();
    expect(input().value).toBe("");
    expect(input().disabled).toBe(true);
    expect(screen.getByText("Digging through Halvorsen Marine's material…")).toBeTruthy();

    act(() => native.emit("project:chat-retrieval", { passages: 3, documents: [] }));
    expect(screen.getByText("Found 3 passages — writing it up…")).toBeTruthy();
    act(() => native.emit("project:chat-delta", { text: "Revenue **grew**" }));
    act(() =>
      native.emit("project:chat-citation", { citation: { documentCuid: "d1", title: "Annual report", citedText: "Grew 12%." } }),
    );
    expect(screen.getByText("grew").tagName).toBe("STRONG");
    expect(screen.queryByText(/Found 3 passages/)).toBeNull();
    expect(screen.getByTitle("1 passage from Annual report")).toBeTruthy();

    native.answer("project_chat", { turn: answer_turn("t4", "ignored") });
    await settle();
    expect(native.pending("project_chat_history")).toBe(1);
    native.answer("project_chat_history", {
      turns: [user_turn("t1", "Old question"), answer_turn("t2", "Old answer"), user_turn("t3", "How did revenue develop?"), answer_turn("t4", "Revenue grew by 12%.")],
    });
    await settle();
    expect(screen.getByText("Revenue grew by 12%.")).toBeTruthy();
    expect(screen.queryByText("ignored")).toBeNull();
    expect(input().disabled).toBe(false);
  });

  it("appends the answer's turn after the question when the history cannot be read again", async () => {
    await open_chat();
    await ask("Why?");
    native.answer("project_chat", { turn: answer_turn("t9", "Because of services.") });
    await settle();
    native.fail("project_chat_history", "request failed: offline");
    await settle();
    const items = screen.getAllByText(/Why\?|Because of services\./).map((e) => e.textContent);
    expect(items).toEqual(["Why?", "Because of services."]);
  });

  it("a failure shows its text above the input and keeps the question", async () => {
    await open_chat();
    await ask("Why?");
    native.fail("project_chat", "The chat request failed\nsecond line");
    await settle();
    expect(screen.getByText(/The chat request failed/).textContent).toBe("The chat request failed\nsecond line");
    expect(screen.getByText("Why?")).toBeTruthy();
    expect(input().value).toBe("");
    expect(input().disabled).toBe(false);
    expect(screen.queryByText(/Digging through/)).toBeNull();
  });

  it("a question sent before the opening history answers stays through that answer and the send's failure", async () => {
    render(<ProjectChat {...props()} />);
    await settle();
    await ask("Asked early?");
    native.answer("project_chat_history", { turns: [user_turn("t1", "Old question"), answer_turn("t2", "Old answer")] });
    await settle();
    native.fail("project_chat", "request failed: offline");
    await settle();
    const shown = screen.getAllByText(/Old question|Asked early\?/).map((e) => e.textContent);
    expect(shown).toEqual(["Old question", "Asked early?"]);
    expect(screen.getByText("request failed: offline")).toBeTruthy();
  });

  it.each([
    { name: "Shift with Enter", key: { key: "Enter", shiftKey: true } },
    { name: "Enter while an input method composes", key: { key: "Enter", isComposing: true } },
    { name: "the Enter that ends a composition (keyCode 229)", key: { key: "Enter", keyCode: 229 } },
    { name: "Enter with only white space", key: { key: "Enter" }, text: "   " },
  ])("$name sends nothing", async ({ key, text = "Question" }) => {
    await open_chat();
    fireEvent.change(input(), { target: { value: text } });
    fireEvent.keyDown(input(), key);
    await settle();
    expect(native.pending("project_chat")).toBe(0);
  });

  it.each(["history", "stream"])("a citation without its passage in the %s shows its source and nothing else", async (where) => {
    const citations = [{ title: "Annual report", citedText: null }];
    const turns = where === "history" ? [user_turn("t1", "Q"), answer_turn("t2", "A", { citations })] : [];
    await open_chat({ turns });
    if (where === "stream") {
      await ask("Q");
      act(() => native.emit("project:chat-citation", { citation: citations[0] }));
    }
    fireEvent.click(screen.getByTitle("0 passages from Annual report"));
    expect(await screen.findByText("0 passages")).toBeTruthy();
  });

  it("text that comes before any retrieval is shown at once, without the retrieval line", async () => {
    await open_chat();
    await ask("Q");
    act(() => native.emit("project:chat-delta", { text: "Straight to it" }));
    expect(screen.getByText("Straight to it")).toBeTruthy();
    expect(screen.queryByText(/Digging through|Found/)).toBeNull();
  });

  it("stream events while no question is in flight change nothing", async () => {
    await open_chat({ turns: [user_turn("t1", "Q"), answer_turn("t2", "A")] });
    act(() => {
      native.emit("project:chat-retrieval", { passages: 2 });
      native.emit("project:chat-delta", { text: "stray text" });
      native.emit("project:chat-citation", { citation: { title: "Stray", citedText: "x" } });
    });
    expect(screen.queryByText(/stray text|Found/)).toBeNull();
    expect(screen.queryByText("Sources")).toBeNull();
  });
});

describe("rendering the streamed answer", () => {
  const pending_renders = () =>
    vi.mocked(render_markdown).mock.calls.filter(([text]) => text.startsWith("w")).map(([text]) => text);

  it("renders a burst at most once per 120 ms, the newest text, and nothing after the end", async () => {
    vi.useFakeTimers();
    await open_chat();
    await ask("Q");
    vi.mocked(render_markdown).mockClear();

    act(() => native.emit("project:chat-delta", { text: "w1" }));
    expect(pending_renders()).toEqual(["w1"]);
    for (const piece of ["w2", "w3", "w4"]) {
      act(() => vi.advanceTimersByTime(30));
      act(() => native.emit("project:chat-delta", { text: ` ${piece}` }));
    }
    expect(pending_renders()).toEqual(["w1"]);
    act(() => vi.advanceTimersByTime(29));
    expect(pending_renders()).toEqual(["w1"]);
    act(() => vi.advanceTimersByTime(1));
    expect(pending_renders()).toEqual(["w1", "w1 w2 w3 w4"]);
    expect(screen.getByText("w1 w2 w3 w4")).toBeTruthy();

    act(() => native.emit("project:chat-delta", { text: " w5" }));
    native.answer("project_chat", { turn: answer_turn("t2", "done") });
    await settle();
    native.fail("project_chat_history", "offline");
    await settle();
    act(() => vi.advanceTimersByTime(500));
    expect(pending_renders()).toEqual(["w1", "w1 w2 w3 w4"]);
  });

  it("renders nothing after the screen closes", async () => {
    vi.useFakeTimers();
    const view = await open_chat();
    await ask("Q");
    act(() => native.emit("project:chat-delta", { text: "w1" }));
    act(() => native.emit("project:chat-delta", { text: " w2" }));
    vi.mocked(render_markdown).mockClear();
    view.unmount();
    act(() => vi.advanceTimersByTime(500));
    expect(pending_renders()).toEqual([]);
  });
});

describe("one question page-wide", () => {
  it("a switch mid-question leaves the new project's chat alone; it is busy until the question settles", async () => {
    const view = await open_chat({ turns: [user_turn("t1", "A's question"), answer_turn("t2", "A's answer")] });
    await ask("Question for A");

    view.rerender(<ProjectChat {...props(B)} />);
    await answer_opening({ products: [product("market-map", "intended", "Market map")] });
    expect(screen.getByText("How can I help with Cold chain?")).toBeTruthy();
    expect(input().disabled).toBe(true);

    act(() => {
      native.emit("project:chat-retrieval", { passages: 4 });
      native.emit("project:chat-delta", { text: "A's streamed text" });
    });
    expect(screen.queryByText(/A's streamed text|Found 4/)).toBeNull();

    native.answer("project_chat", { turn: answer_turn("t4", "A's late answer") });
    await settle();
    expect(native.pending("project_chat_history")).toBe(0);
    expect(screen.getByText("How can I help with Cold chain?")).toBeTruthy();
    expect(screen.queryByText(/A's|Question for A/)).toBeNull();
    expect(input().disabled).toBe(false);
  });

  it("a chat reopened mid-answer takes no events, stays busy, then reads the finished answer", async () => {
    const first = await open_chat();
    await ask("Q1");
    first.unmount();

    await open_chat();
    expect(input().disabled).toBe(true);
    act(() => native.emit("project:chat-delta", { text: "old delta" }));
    expect(screen.queryByText("old delta")).toBeNull();

    native.answer("project_chat", { turn: answer_turn("t2", "Answer 1") });
    await settle();
    native.answer("project_chat_history", { turns: [user_turn("t1", "Q1"), answer_turn("t2", "Answer 1")] });
    await settle();
    expect(screen.getByText("Answer 1")).toBeTruthy();
    expect(input().disabled).toBe(false);
  });

  it("a subscription confirmed after the screen closed is ended at once", async () => {
    native.hold_listens = true;
    const view = render(<ProjectChat {...props()} />);
    view.unmount();
    native.confirm_listens();
    await settle();
    expect(native.subscriptions).toEqual([]);
  });
});

describe("a project switch", () => {
  it("a removal that fails after the switch does not put the old project's products into the new one", async () => {
    const view = await open_chat({ products: [product("a1", "intended", "Deep dive")] });
    fireEvent.click(screen.getByRole("button", { name: "Remove Deep dive" }));
    expect(screen.queryByText("Deep dive")).toBeNull();

    view.rerender(<ProjectChat {...props(B)} />);
    await answer_opening({ products: [product("b1", "intended", "Market map")] });
    native.fail("project_product_remove", "request failed");
    await settle();
    expect(screen.getByText("Market map")).toBeTruthy();
    expect(screen.queryByText("Deep dive")).toBeNull();
  });

  it("late answers of the old project's reads are dropped", async () => {
    const view = render(<ProjectChat {...props(A)} />);
    await settle();
    view.rerender(<ProjectChat {...props(B)} />);
    await settle();
    // A's three reads answer after B's opening reads were sent.
    native.answer("project_chat_history", { turns: [user_turn("x", "A's history")] });
    native.answer("project_products", { products: [product("a1", "intended", "A's product")] });
    native.answer("project_reports", { items: [] });
    await answer_opening({});
    expect(screen.queryByText(/A's/)).toBeNull();
    expect(screen.getByText("How can I help with Cold chain?")).toBeTruthy();
  });
});

describe("refreshing products and reports", () => {
  it("applies a refresh once both calls settled, and never an older one after a newer", async () => {
    await open_chat({ products: [product("a", "intended", "First")] });
    act(() => send_research_started("p-a"));
    act(() => send_research_started("p-a"));
    await settle();
    // Picks the later of two identical pending calls.
    const newer = () => {
      let seen = 0;
      return () => ++seen === 2;
    };
    native.answer("project_products", { products: [product("a", "intended", "Newer")] }, newer());
    await settle();
    expect(screen.getByText("First")).toBeTruthy();
    native.answer("project_reports", { items: [] }, newer());
    await settle();
    expect(screen.getByText("Newer")).toBeTruthy();
    native.answer("project_products", { products: [product("a", "intended", "Older")] });
    native.answer("project_reports", { items: [] });
    await settle();
    expect(screen.getByText("Newer")).toBeTruthy();
  });

  it("ignores research started for another project", async () => {
    await open_chat();
    act(() => send_research_started("p-other"));
    await settle();
    expect(native.pending("project_products")).toBe(0);
  });

  it("every 6 s while work is in progress, stopping when it ends", async () => {
    vi.useFakeTimers();
    await open_chat({ reports: [report("deep-dive", { status: "running" })] });
    act(() => vi.advanceTimersByTime(5999));
    expect(native.pending("project_reports")).toBe(0);
    act(() => vi.advanceTimersByTime(1));
    expect(native.pending("project_reports")).toBe(1);
    native.answer("project_products", { products: [] });
    native.answer("project_reports", { items: [report("deep-dive", { status: "complete", indexState: "indexing" })] });
    await settle();
    // Still in progress: the same timer ticks on, 6 s after the last tick.
    act(() => vi.advanceTimersByTime(6000));
    expect(native.pending("project_reports")).toBe(1);
    native.answer("project_products", { products: [] });
    native.answer("project_reports", { items: [report("deep-dive")] });
    await settle();
    act(() => vi.advanceTimersByTime(30000));
    expect(native.pending("project_reports")).toBe(0);
  });
});

describe("the empty chat", () => {
  it("without products: the text for a bare project and no Run research", async () => {
    await open_chat();
    expect(screen.getByText("How can I help with Halvorsen Marine?")).toBeTruthy();
    expect(screen.getByText(/^Ask a question, say what you're trying to find out/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Run research" })).toBeNull();
  });

  it("a failed product has no remove button and can be run again", async () => {
    await open_chat({ products: [product("f", "failed", "Forensic accounts")] });
    expect(screen.getByText(/^Ask a question, or run what's below/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Remove Forensic accounts" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Run research" }));
    expect(screen.getByText("Start this research?")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Start research" })).toBeTruthy();
  });

  it.each([
    { completed: 1, title: "The research is in", word: "it" },
    { completed: 3, title: "3 research reports are in", word: "them" },
  ])("$completed completed: $title", async ({ completed, title, word }) => {
    await open_chat({ products: Array.from({ length: completed }, (_, i) => product(`c${i}`, "completed")) });
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.getByText(new RegExp(`^Open ${word} under Research`))).toBeTruthy();
  });

  it("a removed product returns to its place when its removal fails; another removed meanwhile stays out", async () => {
    await open_chat({ products: [product("a", "intended", "Deep dive"), product("b", "intended", "Peers"), product("c", "intended", "Market")] });
    fireEvent.click(screen.getByRole("button", { name: "Remove Deep dive" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove Peers" }));
    expect(screen.queryByText("Deep dive")).toBeNull();
    native.answer("project_product_remove", null, (args) => args.cuid === "b");
    native.fail("project_product_remove", "nope");
    await settle();
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["Deep dive", "Market"]);
    expect(native.calls.find((c) => c.name === "project_product_remove")?.args).toEqual({ projectUuid: "p-a", cuid: "a" });
  });

  it("a failed removal does not show a product twice when a refresh brought it back meanwhile", async () => {
    const products = [product("a", "intended", "Deep dive"), product("b", "intended", "Peers")];
    await open_chat({ products });
    fireEvent.click(screen.getByRole("button", { name: "Remove Deep dive" }));
    act(() => send_research_started("p-a"));
    await settle();
    native.answer("project_products", { products });
    native.answer("project_reports", { items: [] });
    await settle();
    expect(screen.getAllByRole("listitem")).toHaveLength(2);
    native.fail("project_product_remove", "nope");
    await settle();
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["Deep dive", "Peers"]);
  });
});

describe("starting research from the chat", () => {
  async function press_start(products = [product("a", "intended", "Deep dive"), product("b", "failed", "Peer comparison")]) {
    await open_chat({ products });
    fireEvent.click(screen.getByRole("button", { name: "Run research" }));
    expect(screen.getByText("Start all 2 research agents?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Start all" }));
    await settle();
    expect(screen.getByRole("button", { name: /Starting…/ })).toHaveProperty("disabled", true);
    expect(native.calls.at(-1)).toEqual({ name: "project_run", args: { projectUuid: "p-a", sku: null } });
  }

  it("a start closes the dialog, shows research running and tells the other screens", async () => {
    const started = events_named(RESEARCH_STARTED_EVENT);
    await press_start();
    native.answer("project_run", { ok: true, products: [] });
    await settle();
    expect(started.seen).toEqual(["p-a"]);
    started.stop();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.getByText("Research is running")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /^Remove/ })).toBeNull();
    expect(native.pending("project_products")).toBe(2);
  });

  it.each([{ ok: true, products: [null] }, null, "x"])("a start answered %j is a start, not a failure", async (reply) => {
    await press_start();
    native.answer("project_run", reply);
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.getByText("Research is running")).toBeTruthy();
  });

  const leave_and_return = {
    "a report opened and closed": async (view: ReturnType<typeof render>) => {
      view.unmount();
      return render(<ProjectChat {...props(A)} />);
    },
    "another project and back": async (view: ReturnType<typeof render>) => {
      view.rerender(<ProjectChat {...props(B)} />);
      await answer_opening({ products: [product("m", "intended", "Market map")] });
      // Another project's chat is not busy with it.
      fireEvent.click(screen.getByRole("button", { name: "Run research" }));
      expect(screen.getByRole("button", { name: "Start research" })).toHaveProperty("disabled", false);
      view.rerender(<ProjectChat {...props(A)} />);
      return view;
    },
  };
  it.each(Object.keys(leave_and_return))("after %s during the start, the chat shows it and sends nothing new", async (way) => {
    const view = await open_chat({ products: [product("a", "intended", "Deep dive"), product("b", "failed", "Peers")] });
    fireEvent.click(screen.getByRole("button", { name: "Run research" }));
    fireEvent.click(screen.getByRole("button", { name: "Start all" }));
    fireEvent.click(screen.getByRole("button", { name: "Not yet" }));
    await leave_and_return[way as keyof typeof leave_and_return](view);
    await answer_opening({ products: [product("a", "intended", "Deep dive"), product("b", "failed", "Peers")] });
    fireEvent.click(screen.getByRole("button", { name: "Run research" }));
    const starting = screen.getByRole("button", { name: /Starting…/ });
    expect(starting).toHaveProperty("disabled", true);
    fireEvent.click(starting);
    await settle();
    expect(native.calls.filter((c) => c.name === "project_run").map((c) => c.args.projectUuid)).toEqual(["p-a"]);
    native.answer("project_run", { ok: true, products: [] });
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.getByText("Research is running")).toBeTruthy();
  });

  it("a failed start keeps the dialog open with the error", async () => {
    await press_start();
    native.fail("project_run", "/v1/projects/run returned 500 Internal Server Error: {}");
    await settle();
    expect(screen.getByText("That did not start: /v1/projects/run returned 500 Internal Server Error: {}")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Start all" })).toHaveProperty("disabled", false);
  });

  it("too few agents hands over to the overage dialog and starts nothing", async () => {
    const overage = events_named(OVERAGE_NEEDED_EVENT);
    const started = events_named(RESEARCH_STARTED_EVENT);
    await press_start();
    native.answer("project_run", { ok: false, agentsShort: 3 });
    await settle();
    expect(overage.seen).toEqual([3]);
    expect(started.seen).toEqual([]);
    overage.stop();
    started.stop();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.getByText("How can I help with Halvorsen Marine?")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Remove Deep dive" })).toBeTruthy();
  });

  it("too few agents without a usable number says so in the dialog", async () => {
    const overage = events_named(OVERAGE_NEEDED_EVENT);
    await press_start();
    native.answer("project_run", { ok: false });
    await settle();
    expect(overage.seen).toEqual([]);
    overage.stop();
    expect(screen.getByText("That did not start: Not enough agents in your wallet.")).toBeTruthy();
  });
});

describe("under an answer", () => {
  const cited = answer_turn("t2", "Answer with [1 • Annual report](https://example.test/a)", {
    citations: [
      { documentCuid: "d1", title: "Annual report", citedText: "Grew 12%." },
      { documentCuid: "d1", title: "Annual report", citedText: "Grew 12%." },
      { documentCuid: "d1", title: "Annual report", citedText: "Margins fell." },
      { title: "Registry extract", citedText: "Rotterdam." },
    ],
    recommendedProducts: [
      { sku: "deep-dive", name: "Company deep dive", focus: "Segments" },
      { sku: "peer", name: "Peer comparison" },
      { sku: "mgmt", name: "Management background" },
    ],
  });

  it("one chip per source; a document's popover opens its summary, a title-only one has no such button", async () => {
    const onOpenDocument = vi.fn();
    render(<ProjectChat {...props(A, { onOpenDocument })} />);
    await answer_opening({ turns: [user_turn("t1", "Q"), cited] });
    const chip = screen.getByTitle("2 passages from Annual report");
    expect(chip.textContent).toBe("Annual report2");
    fireEvent.click(chip);
    const popover = await screen.findByRole("dialog");
    expect(within(popover).getByText("2 passages")).toBeTruthy();
    fireEvent.click(within(popover).getByRole("button", { name: "Open the full summary" }));
    expect(onOpenDocument).toHaveBeenCalledWith("d1");

    fireEvent.keyDown(popover, { key: "Escape" });
    fireEvent.click(screen.getByTitle("1 passage from Registry extract"));
    const other = await screen.findByRole("dialog");
    expect(within(other).getByText("Rotterdam.")).toBeTruthy();
    expect(within(other).queryByRole("button", { name: "Open the full summary" })).toBeNull();
  });

  it("recommended products: open a report, wait for review, or ask the research panel to configure", async () => {
    const onOpenReport = vi.fn();
    const requested = events_named(RUN_REQUESTED_EVENT);
    render(<ProjectChat {...props(A, { onOpenReport })} />);
    const done = report("deep-dive");
    await answer_opening({
      turns: [user_turn("t1", "Q"), cited],
      reports: [done, report("peer", { status: "awaiting_selection" })],
    });
    fireEvent.click(screen.getByRole("button", { name: /Company deep dive.*View report/ }));
    expect(onOpenReport).toHaveBeenCalledWith(done);
    expect(screen.getByTitle("Review the comparable set in the Research panel to continue.").textContent).toBe(
      "Awaiting your review",
    );
    fireEvent.click(screen.getByRole("button", { name: "Configure Agent" }));
    expect(requested.seen).toEqual([{ projectUuid: "p-a", sku: "mgmt", name: "Management background", focus: null }]);
    requested.stop();
  });
});

describe("uploading from the empty chat", () => {
  it("lists one line per failed file under the button", async () => {
    const upload = await import("../files/upload_documents");
    vi.spyOn(upload, "pick_and_upload_documents").mockResolvedValue({
      cancelled: false,
      uploaded: 1,
      failures: [
        { name: "a.pdf", error: "too large" },
        { name: "b.xls", error: "unreadable" },
      ],
    });
    await open_chat({ products: [product("a", "running")] });
    fireEvent.click(screen.getByRole("button", { name: "Upload documents" }));
    await settle();
    expect(screen.getByText(/a\.pdf/).textContent).toBe("a.pdf: too large\nb.xls: unreadable");
  });
});

describe("odd lists in the chat's history", () => {
  const count = (slot: string) => document.querySelectorAll(`[data-slot=${slot}]`).length;

  it.each(ODD_LISTS)("turns given $odd: the chat shows the turns that are objects", async ({ list, kept }) => {
    await open_chat({ turns: list(user_turn("t1", "Old question"), answer_turn("t2", "Old answer")) as ChatTurn[] });
    expect(input()).toBeTruthy();
    expect(count("message-scroller-item")).toBe(kept ? 2 : 0);
    expect(screen.queryByText("Old question") !== null).toBe(kept);
  });

  it.each(ODD_LISTS)("an answer's sources and recommendations given $odd show those that are objects", async ({ list, kept }) => {
    const answer = answer_turn("t2", "Old answer", {
      citations: list({ title: "Annual report", citedText: "Grew 12%." }),
      recommendedProducts: list({ sku: "peer", name: "Peer comparison" }),
    } as Partial<ChatTurn>);
    await open_chat({ turns: [user_turn("t1", "Old question"), answer] });
    expect(screen.getByText("Old answer")).toBeTruthy();
    expect(count("source-chip")).toBe(kept ? 1 : 0);
    expect(document.querySelector("[data-slot=recommended-products]")?.children.length ?? 0).toBe(kept ? 1 : 0);
  });
});

describe("suggested documents", () => {
  it.each(["constructor", "__proto__", "toString"])("a turn keyed %s offers its document to start", async (cuid) => {
    const suggestedDocument = { templateSku: "credit-brief", templateName: "Credit brief", context: null };
    await open_chat({ turns: [answer_turn(cuid, "Worth a brief", { suggestedDocument })] });
    expect(screen.getByRole("button", { name: "Start" })).toBeTruthy();
  });
});

describe("odd list items", () => {
  it("leaves out products and reports that are not objects", async () => {
    await open_chat({
      products: [null, 7, product("deep", "intended", "Deep dive")] as ProjectProduct[],
      reports: [null, "x"] as unknown as ReportListItem[],
    });
    expect(screen.getByText("Deep dive")).toBeTruthy();
  });
});

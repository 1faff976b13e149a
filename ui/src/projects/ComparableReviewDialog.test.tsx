import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { OVERAGE_NEEDED_EVENT } from "../billing/billing_events";
import { set_confirmations } from "./starts_in_flight";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { ComparableReviewDialog, type ComparableReviewDialogProps } from "./ComparableReviewDialog";

const GATE = {
  candidates: [
    { name: "Nordvik", directness: "direct", basisForInclusion: "Same product lines." },
    { name: "Brannfjell", directness: null, basisForInclusion: null },
    { name: "Tideway", directness: "adjacent", basisForInclusion: null },
  ],
  exclusions: [{ name: "Arkwright", reason: "A conglomerate." }],
  coverageNote: "Large companies only.",
  listIsPartial: true,
};

let fake: FakeNative;
let overage: number[];
const on_overage = (event: Event) => overage.push((event as CustomEvent<number>).detail);

beforeEach(() => {
  // A start the fake never answered would otherwise show in the next test's dialog.
  set_confirmations.clear();
  fake = install_fake_native();
  overage = [];
  window.addEventListener(OVERAGE_NEEDED_EVENT, on_overage);
});
afterEach(() => window.removeEventListener(OVERAGE_NEEDED_EVENT, on_overage));

async function settle(fn: () => void) {
  await act(async () => {
    fn();
    await flush();
  });
}

async function open(gate: unknown = GATE, overrides: Partial<ComparableReviewDialogProps> = {}) {
  const props: ComparableReviewDialogProps = {
    projectUuid: "p-1",
    productName: "Peer comparison",
    reportUuid: "r-1",
    onOpenChange: vi.fn(),
    onConfirmed: vi.fn(),
    ...overrides,
  };
  const view = render(<ComparableReviewDialog {...props} />);
  await settle(() => fake.answer("project_run_gate", gate));
  return Object.assign(props, {
    reopen: (reportUuid: string | null) => view.rerender(<ComparableReviewDialog {...props} reportUuid={reportUuid} />),
  });
}

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const toggle = (name: string) => fireEvent.click(screen.getByRole("checkbox", { name }));

async function add_company(name: string, website: string, reply: Record<string, unknown>) {
  fireEvent.change(screen.getByRole("textbox", { name: "Company name" }), { target: { value: name } });
  fireEvent.change(screen.getByRole("textbox", { name: "Website" }), { target: { value: website } });
  fireEvent.keyDown(screen.getByRole("textbox", { name: "Website" }), { key: "Enter" });
  await settle(() => fake.answer("validate_fan_out_candidate", reply));
}

async function confirm_set(reply: unknown) {
  fireEvent.click(button("Continue"));
  fireEvent.click(button(/^Run \d+ Agents?$/));
  await settle(() => fake.answer("project_run_confirm", reply));
}

/** Confirms the set of three, closes while the confirmation is in flight, and opens the review of `report`. */
async function confirm_and_reopen(props: Awaited<ReturnType<typeof open>>, report: string) {
  fireEvent.click(button("Continue"));
  fireEvent.click(button("Run 3 Agents"));
  props.reopen(null);
  props.reopen(report);
  await settle(() => fake.answer("project_run_gate", GATE));
}

const confirm_args = () => fake.calls.find((c) => c.name === "project_run_confirm")?.args;

describe("ComparableReviewDialog", () => {
  it.each(ODD_LISTS)("a proposed set given $odd shows the companies that are objects", async ({ list, kept }) => {
    await open({ ...GATE, candidates: list(GATE.candidates[0]), exclusions: list(GATE.exclusions[0]) });
    expect(screen.queryAllByRole("checkbox")).toHaveLength(kept ? 1 : 0);
    expect(screen.queryByText("Nordvik") !== null).toBe(kept);
    expect(screen.queryByText(/1 considered and ruled out/) !== null).toBe(kept);
  });

  it("keeps every candidate at first and reads the set for its report", async () => {
    await open();
    expect(fake.calls[0]).toEqual({ name: "project_run_gate", args: { projectUuid: "p-1", reportUuid: "r-1" } });
    expect(screen.getByText("Peer comparison will research each company kept below — uncheck anything that does not belong. Nothing is billed yet; that happens after the next step.")).toBeTruthy();
    expect(screen.getByText("Large companies only.")).toBeTruthy();
    expect(screen.getByText("This set is deliberately partial — see the note above.")).toBeTruthy();
    expect(screen.queryByRole("checkbox", { name: "Arkwright" })).toBeNull();
    fireEvent.click(button("1 considered and ruled out"));
    expect(screen.getByRole("checkbox", { name: "Arkwright" }).getAttribute("aria-checked")).toBe("false");
    fireEvent.click(button("Continue"));
    expect(screen.getByText("Ready to run")).toBeTruthy();
    expect(screen.getByText("3 companies")).toBeTruthy();
    expect(button("Run 3 Agents")).toBeTruthy();
  });

  it("a failed load leaves nothing to continue with", async () => {
    render(<ComparableReviewDialog projectUuid="p" productName="X" reportUuid="r" onOpenChange={vi.fn()} onConfirmed={vi.fn()} />);
    expect(screen.getByText("Loading the comparable set…")).toBeTruthy();
    await settle(() => fake.fail("project_run_gate", "/v1/projects/run/gate returned 409 Conflict: {}"));
    expect(screen.getByText("/v1/projects/run/gate returned 409 Conflict: {}")).toBeTruthy();
    expect(screen.queryByText("Loading the comparable set…")).toBeNull();
    expect(button("Continue").disabled).toBe(true);
  });

  it("re-checking a name moves it to the end of what is sent; the confirm list keeps the set's order", async () => {
    const props = await open();
    toggle("Nordvik");
    toggle("Tideway");
    toggle("Nordvik");
    fireEvent.click(button("1 considered and ruled out"));
    toggle("Arkwright");
    fireEvent.click(button("Continue"));
    expect(within(screen.getByRole("list")).getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "Nordvik",
      "Brannfjell",
      "Arkwright",
    ]);
    fireEvent.click(button("Run 3 Agents"));
    await settle(() => fake.answer("project_run_confirm", { ok: true, agentsShort: 0 }));
    expect(confirm_args()).toEqual({
      projectUuid: "p-1",
      reportUuid: "r-1",
      included: ["Brannfjell", "Nordvik", "Arkwright"],
      added: null,
    });
    expect(props.onConfirmed).toHaveBeenCalledOnce();
    expect(props.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
  });

  it("sends an added company whole, verified with trimmed texts", async () => {
    await open();
    const check = { ok: true, name: "Skagen", domain: "skagen.example", whatTheyDo: "Cold stores.", extra: 1 };
    await add_company("  Skagen ", " https://skagen.example ", check);
    expect(fake.calls.find((c) => c.name === "validate_fan_out_candidate")?.args).toEqual({
      projectUuid: "p-1",
      reportUuid: "r-1",
      name: "Skagen",
      url: "https://skagen.example",
    });
    expect(screen.getByText("Add a company · 1")).toBeTruthy();
    expect((screen.getByRole("textbox", { name: "Company name" }) as HTMLInputElement).value).toBe("");
    await confirm_set({ ok: true });
    expect(confirm_args()?.added).toEqual([check]);
  });

  it("refuses a second company with a domain already added, and accepts a candidate's name", async () => {
    await open();
    await add_company("Nordvik", "nordvik.example", { ok: true, name: "Nordvik", domain: "nordvik.example" });
    await add_company("Nordvik AS", "www.nordvik.example", { ok: true, name: "Nordvik AS", domain: "nordvik.example" });
    expect(screen.getByText("Nordvik AS is already on the list.")).toBeTruthy();
    expect(screen.getByText("Add a company · 1")).toBeTruthy();
    fireEvent.change(screen.getByRole("textbox", { name: "Website" }), { target: { value: "x" } });
    expect(screen.queryByText("Nordvik AS is already on the list.")).toBeNull();

    await add_company("Nobody", "nowhere", { ok: false, reason: "That address doesn't look like a company website." });
    expect(screen.getByText("That address doesn't look like a company website.")).toBeTruthy();

    fireEvent.click(button("Remove Nordvik"));
    expect(screen.getByText("Add a company")).toBeTruthy();
  });

  it("with no candidates, taking in one exclusion makes the set confirmable", async () => {
    await open({ candidates: [], exclusions: [{ name: "Arkwright", reason: null }] });
    expect(screen.getByText("No candidates were found. Nothing to confirm — close this and review the run.")).toBeTruthy();
    expect(button("Continue").disabled).toBe(true);
    fireEvent.click(button("1 considered and ruled out"));
    toggle("Arkwright");
    expect(button("Continue").disabled).toBe(false);
    fireEvent.click(button("Continue"));
    expect(screen.getByText("1 company")).toBeTruthy();
    expect(button("Run 1 Agent")).toBeTruthy();
  });

  it("a short wallet asks the rail for the agents and closes", async () => {
    const props = await open();
    await confirm_set({ ok: false, agentsShort: 3 });
    expect(overage).toEqual([3]);
    expect(props.onOpenChange).toHaveBeenCalledExactlyOnceWith(false);
    expect(props.onConfirmed).not.toHaveBeenCalled();
  });

  it("a short wallet without a count stays open and says so", async () => {
    const props = await open();
    await confirm_set({ ok: false });
    expect(overage).toEqual([]);
    expect(props.onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByText("Not enough agents in your wallet.")).toBeTruthy();
    expect(button("Run 3 Agents").disabled).toBe(false);
  });

  it.each([
    { reply: { ok: true }, confirmed: true, short: [] },
    { reply: { ok: false, agentsShort: 2 }, confirmed: false, short: [2] },
  ])("closed while starting, $reply is still reported", async ({ reply, confirmed, short }) => {
    const props = await open(GATE, { projectUuid: "p-1" });
    fireEvent.click(button("Continue"));
    fireEvent.click(button("Run 3 Agents"));
    props.reopen(null);
    await settle(() => fake.answer("project_run_confirm", reply));
    expect(vi.mocked(props.onConfirmed).mock.calls).toEqual(confirmed ? [["p-1"]] : []);
    expect(overage).toEqual(short);
    expect(props.onOpenChange).not.toHaveBeenCalled();
  });

  it.each(["r-2", "r-1"])("a company verified in an earlier opening is not added to the set of %s", async (report) => {
    const props = await open();
    fireEvent.change(screen.getByRole("textbox", { name: "Company name" }), { target: { value: "Skagen" } });
    fireEvent.change(screen.getByRole("textbox", { name: "Website" }), { target: { value: "skagen.example" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Website" }), { key: "Enter" });
    props.reopen(null);
    props.reopen(report);
    await settle(() => fake.answer("project_run_gate", GATE));
    await settle(() => fake.answer("validate_fan_out_candidate", { ok: true, name: "Skagen", domain: "skagen.example" }));
    expect(screen.getByText("Add a company")).toBeTruthy();
    await confirm_set({ ok: true });
    expect(confirm_args()).toMatchObject({ reportUuid: report, added: null });
  });

  const SKAGEN = { ok: true, name: "Skagen", domain: "skagen.example" };
  it.each([
    { outcome: "a started set", reply: { ok: true }, confirmed: [["p-1"]], short: [], closed: true, shown: null },
    { outcome: "a short wallet", reply: { ok: false, agentsShort: 2 }, confirmed: [], short: [2], closed: true, shown: null },
    { outcome: "a failure", reply: null, confirmed: [], short: [], closed: false, shown: "boom" },
  ])("opened again while its confirmation is in flight, it shows the set sent, sends nothing new, and shows $outcome", async ({ reply, confirmed, short, closed, shown }) => {
    const props = await open();
    toggle("Tideway");
    await add_company("Skagen", "skagen.example", SKAGEN);
    await confirm_and_reopen(props, "r-1");
    expect(screen.getByText("Ready to run")).toBeTruthy();
    expect(within(screen.getByRole("list")).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["Nordvik", "Brannfjell", "Skagen"]);
    expect(button("Starting…").disabled).toBe(true);
    expect(button("Back").disabled).toBe(true);
    fireEvent.click(button("Starting…"));
    await settle(() => (reply ? fake.answer("project_run_confirm", reply) : fake.fail("project_run_confirm", "boom")));
    expect(fake.names().filter((name) => name === "project_run_confirm")).toHaveLength(1);
    expect(vi.mocked(props.onConfirmed).mock.calls).toEqual(confirmed);
    expect(overage).toEqual(short);
    expect(vi.mocked(props.onOpenChange).mock.calls).toEqual(closed ? [[false]] : []);
    if (shown === null) return;
    expect(screen.getByText(shown)).toBeTruthy();
    fireEvent.click(button("Run 3 Agents"));
    const [first, again] = fake.calls.filter((c) => c.name === "project_run_confirm").map((c) => c.args);
    expect(again).toEqual(first);
    expect(first).toMatchObject({ included: ["Nordvik", "Brannfjell"], added: [SKAGEN] });
  });

  it("a confirmation in flight shows in no opening of another report", async () => {
    const props = await open();
    await confirm_and_reopen(props, "r-2");
    expect(screen.getByText("Review the comparable set")).toBeTruthy();
    fireEvent.click(button("Continue"));
    expect(button("Run 3 Agents").disabled).toBe(false);
  });

  it("opening again starts at the selection with nothing added", async () => {
    const props = await open();
    await add_company("Skagen", "skagen.example", { ok: true, name: "Skagen", domain: "skagen.example" });
    fireEvent.click(button("Continue"));
    expect(screen.getByText("Ready to run")).toBeTruthy();
    props.reopen(null);
    props.reopen("r-1");
    await settle(() => fake.answer("project_run_gate", GATE));
    expect(screen.getByText("Review the comparable set")).toBeTruthy();
    expect(screen.getByText("Add a company")).toBeTruthy();
  });
});

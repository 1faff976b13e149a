import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import axe from "axe-core";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { catalogue_product } from "../test/records";
import { AddResearchDialog, type AddResearchDialogProps } from "./AddResearchDialog";

const product = catalogue_product;

const CATALOGUE = [
  product("deep", {
    name: "Company deep dive",
    fromCents: 150000,
    stages: ["Registry lookup", { name: "Analyst review", type: "human" }],
    entryFields: [
      { name: "business", required: true, description: "The company to research" },
      { name: "domain", required: true, description: null },
      { name: "focus", required: false, description: "Optional: what to stress" },
    ],
    isRegistryAnchored: true,
  }),
  product("peers", { sku: "constructor", name: "Peer comparison", variablePrice: true, fromCents: 1250, stages: ["Peer comparison"] }),
  product("forensic", { name: "Forensic accounts check", orderable: false, blockedReason: "Public filers only." }),
  product("market", { name: "Market map", type: "analyst", fromCents: null, variablePrice: true, isPublic: false, anchorKind: "market" }),
];

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

function mount(overrides: Partial<AddResearchDialogProps> = {}) {
  const props: AddResearchDialogProps = { open: true, onOpenChange: vi.fn(), onRun: vi.fn(), ...overrides };
  const view = render(<AddResearchDialog {...props} />);
  return { props, set_open: (open: boolean) => view.rerender(<AddResearchDialog {...props} open={open} />) };
}

async function settle(fn: () => void) {
  await act(async () => {
    fn();
    await flush();
  });
}

const card = (name: string) => screen.getByText(name, { selector: "span, button" }).closest('[data-slot="product-card"]') as HTMLElement;
const choice = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const pressed = (name: string) => choice(name).getAttribute("aria-pressed");
const filter_input = () => screen.getByRole("textbox", { name: "Filter products" }) as HTMLInputElement;
const continue_button = () => screen.getByRole("button", { name: "Continue" }) as HTMLButtonElement;

describe("AddResearchDialog", () => {
  it.each(ODD_LISTS)("a catalogue given $odd shows the products that are objects", async ({ list, kept }) => {
    mount();
    const deep = { ...CATALOGUE[0], entryFields: list(...(CATALOGUE[0].entryFields ?? [])) };
    await settle(() => fake.answer("catalogue_list", { products: list(deep) }));
    expect(document.querySelectorAll('[data-slot="product-card"]').length).toBe(kept ? 1 : 0);
    // A filter reads every product's name, description and stages.
    fireEvent.change(filter_input(), { target: { value: "registry" } });
    expect(document.querySelectorAll('[data-slot="product-card"]').length).toBe(kept ? 1 : 0);
  });

  it("reads the catalogue once for the panel's life, and again on the next opening after a failure", async () => {
    const { set_open } = mount();
    expect(screen.getByText("Loading the catalogue…")).toBeTruthy();
    await settle(() => fake.fail("catalogue_list", "request failed: offline"));
    expect(screen.getByText("Couldn’t load the catalogue: request failed: offline")).toBeTruthy();
    set_open(false);
    expect(fake.pending("catalogue_list")).toBe(0);
    set_open(true);
    expect(screen.queryByText(/Couldn’t load the catalogue/)).toBeNull();
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    expect(screen.getByRole("tab", { name: "Researchers 3" })).toBeTruthy();
    set_open(false);
    set_open(true);
    expect(fake.names().filter((n) => n === "catalogue_list")).toHaveLength(2);
  });

  it("drops a catalogue that arrives after closing and reads it again on reopening", async () => {
    const { set_open } = mount();
    set_open(false);
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    set_open(true);
    expect(fake.pending("catalogue_list")).toBe(1);
  });

  it("shows each product's price, stages, supplies and badges", async () => {
    mount({ onProject: { deep: "completed", forensic: "intended" }, subjectKind: "company" });
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    expect(card("Company deep dive").textContent).toContain("$1500");
    expect(card("Company deep dive").textContent).toContain("Already run");
    expect(card("Company deep dive").textContent).toContain("Registry-anchored");
    expect(card("Peer comparison").textContent).toMatch(/From\$12\.50/);
    const coming = screen.getByText("Coming soon");
    expect(coming.getAttribute("title")).toBe("Public filers only.");
    expect(card("Forensic accounts check").textContent).toContain("On this project");
    expect(screen.queryByText("Needs a company")).toBeNull();
    expect(card("Peer comparison").textContent).not.toContain("On this project");

    fireEvent.click(screen.getByRole("button", { name: "How Company deep dive works" }));
    expect(await screen.findByText("How it runs · 2 stages")).toBeTruthy();
    expect(screen.getByText("Analyst review")).toBeTruthy();
    expect(screen.getByText("You supply")).toBeTruthy();
    expect(screen.getByText("The company to research")).toBeTruthy();
    expect(screen.getByText("domain")).toBeTruthy();
    expect(screen.queryByText("Optional: what to stress")).toBeNull();
  });

  it("an analyst product without a price shows only a dash", async () => {
    mount({ subjectKind: "market" });
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    expect(screen.getAllByText("Needs a company")).toHaveLength(3);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Analysts 1" }));
    expect(card("Market map").textContent).toContain("—");
    expect(card("Market map").textContent).not.toContain("From");
    expect(card("Market map").textContent).toContain("Internal");
  });

  it("filters by name, description or stage; tab counts stay unfiltered", async () => {
    mount();
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    expect(document.activeElement).toBe(filter_input());
    fireEvent.change(filter_input(), { target: { value: "  analyst REVIEW " } });
    expect(screen.queryByText("Peer comparison", { selector: "span, button" })).toBeNull();
    expect(card("Company deep dive")).toBeTruthy();
    expect(screen.getByRole("tab", { name: "Researchers 3" })).toBeTruthy();
    fireEvent.change(filter_input(), { target: { value: "  nothing " } });
    expect(screen.getByText("Nothing here matches “nothing”.")).toBeTruthy();
    fireEvent.change(filter_input(), { target: { value: "   " } });
    expect(card("Peer comparison")).toBeTruthy();
  });

  it("selects only orderable cards, by click, Enter or Space, and keeps the choice and filter across openings", async () => {
    const user = userEvent.setup();
    const { props, set_open } = mount();
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    expect(continue_button().disabled).toBe(true);
    expect(screen.getByText("Choose a report to run.")).toBeTruthy();
    fireEvent.click(card("Forensic accounts check"));
    expect(continue_button().disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Forensic accounts check" })).toBeNull();
    choice("Peer comparison").focus();
    await user.keyboard("{Enter}");
    expect(pressed("Peer comparison")).toBe("true");
    choice("Company deep dive").focus();
    await user.keyboard(" ");
    expect(pressed("Company deep dive")).toBe("true");
    fireEvent.click(card("Peer comparison"));
    fireEvent.change(filter_input(), { target: { value: "peer" } });

    set_open(false);
    set_open(true);
    expect(filter_input().value).toBe("peer");
    expect(pressed("Peer comparison")).toBe("true");
    fireEvent.click(continue_button());
    expect(props.onRun).toHaveBeenCalledExactlyOnceWith(CATALOGUE[1]);
  });

  it("the info button does not select its card", async () => {
    mount();
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    fireEvent.click(screen.getByRole("button", { name: "How Peer comparison works" }));
    expect(pressed("Peer comparison")).toBe("false");
    expect(await screen.findByText("How it runs · 1 stage")).toBeTruthy();
  });

  it("gives each card one control, its name, with the info button beside it and no control inside another", async () => {
    mount();
    await settle(() => fake.answer("catalogue_list", { products: CATALOGUE }));
    const controls = [...card("Peer comparison").querySelectorAll("button, [role=button], [tabindex]")];
    expect(controls.map((c) => c.getAttribute("aria-label") ?? c.textContent)).toEqual(["Peer comparison", "How Peer comparison works"]);
    const audit = await axe.run(screen.getByRole("dialog"), { runOnly: ["nested-interactive"] });
    expect(audit.violations).toEqual([]);
  });
});

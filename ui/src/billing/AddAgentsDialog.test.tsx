import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered, fail_rendered } from "../test/rendered_replies";
import { AddAgentsDialog, type AddAgentsDialogProps } from "./AddAgentsDialog";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

// Dialogs render many rows through several steps; a busy machine can stretch that past the default.
const SLOW_RENDER_MS = 20_000;

const PLANS = {
  plans: [
    { key: "payg", kind: "payg", name: "Pay as you go", priceCents: 900, includedAgents: 1 },
    { key: "research", kind: "bundle", name: "Researcher", priceCents: 19900, includedAgents: 25 },
    { key: "analyst", kind: "bundle", name: "Analyst", priceCents: 69900, includedAgents: 100 },
  ],
};
const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
let native: FakeNative;
let props: AddAgentsDialogProps;

beforeEach(() => {
  native = install_fake_native();
  props = { open: true, onOpenChange: vi.fn(), publishableKey: "pk_add", card: visa, onPurchased: vi.fn() };
});

const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const quote = (quantity: number, unit = 900) => ({ unitPriceCents: unit, totalCents: unit * quantity });
// Answers every pending quote, oldest first, with the price of its own quantity.
async function answer_quotes() {
  const asked = native.calls.filter((c) => c.name === "billing_agents_quote");
  for (const call of asked.slice(asked.length - native.pending("billing_agents_quote")))
    await answer("billing_agents_quote", quote(call.args.quantity as number));
}
const buy = () => screen.getByRole("button", { name: /^Buy/ }) as HTMLButtonElement;
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

async function opened() {
  render(<AddAgentsDialog {...props} />);
  expect(screen.getByText("Loading…")).toBeTruthy();
  await answer("billing_plans", PLANS);
}

describe("AddAgentsDialog", { timeout: SLOW_RENDER_MS }, () => {
  it("lists the bundles with their savings and quotes the starting five agents", async () => {
    await opened();
    expect(screen.getByText("Buy agents as you need them, or save with a bundle.")).toBeTruthy();
    expect(screen.getByText("Researcher Bundle")).toBeTruthy();
    expect(screen.getByText("Analyst Bundle")).toBeTruthy();
    expect(screen.getByText("Save 22%")).toBeTruthy();
    expect(native.calls.at(-1)).toEqual({ name: "billing_agents_quote", args: { quantity: 5 } });
    expect(buy().textContent).toBe("Buy ");
    expect(buy().disabled).toBe(true);
    await answer("billing_agents_quote", quote(5));
    expect(buy().textContent).toBe("Buy $45.00");
  });

  it("uses only the quote of the quantity shown: + then Buy waits for the new quote, and a late old quote is dropped", async () => {
    await opened();
    await answer("billing_agents_quote", quote(5));
    click("More agents");
    expect(screen.getByLabelText("Agents").textContent).toBe("6");
    expect(buy().disabled).toBe(true);
    click("More agents");
    await answer("billing_agents_quote", quote(6)); // for 6, but 7 is shown
    expect(buy().disabled).toBe(true);
    await answer("billing_agents_quote", quote(7, 800));
    expect(buy().textContent).toBe("Buy $56.00");
    fireEvent.click(buy());
    expect(screen.getByText("Review your order")).toBeTruthy();
    expect(screen.getByText("7 agents")).toBeTruthy();
    expect(screen.getByText("$8.00/agent × 7")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Pay $56.00" })).toBeTruthy();
  });

  it("a failed quote prices the quantity at the plan's price, and its error goes with the next good quote", async () => {
    await opened();
    await fail_rendered(native, "billing_agents_quote", "request failed: offline");
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    expect(buy().textContent).toBe("Buy $45.00");
    click("More agents");
    await answer("billing_agents_quote", quote(6, 800));
    expect(screen.queryByText("request failed: offline")).toBeNull();
    fireEvent.click(buy());
    expect(screen.getByText("$8.00/agent × 6")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Pay $48.00" })).toBeTruthy();
  });

  it("never goes below one agent, and one agent is singular", async () => {
    await opened();
    for (let i = 0; i < 6; i++) click("Fewer agents");
    expect(screen.getByLabelText("Agents").textContent).toBe("1");
    expect((screen.getByRole("button", { name: "Fewer agents" }) as HTMLButtonElement).disabled).toBe(true);
    await answer_quotes();
    fireEvent.click(buy());
    expect(screen.getByText("1 agent")).toBeTruthy();
  });

  it("a bundle checks out with its summary; paying closes the dialog and reports the purchase", async () => {
    await opened();
    fireEvent.click(screen.getByText("Analyst Bundle"));
    expect(screen.getByText("100 agents · $6.99/agent")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Pay $699.00" })));
    await answer("billing_pay_saved_card", { status: "succeeded" });
    expect(props.onOpenChange).toHaveBeenCalledWith(false);
    expect(props.onPurchased).toHaveBeenCalledOnce();
  });

  it("a failed plan read stays at Loading… under the error", async () => {
    render(<AddAgentsDialog {...props} />);
    await fail_rendered(native, "billing_plans", "request failed: offline");
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    expect(screen.getByText("Loading…")).toBeTruthy();
  });
});

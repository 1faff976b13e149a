import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { OverageDialogProps } from "./OverageDialog";
import { fake_stripe } from "../test/fake_stripe";
import { install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered, fail_rendered } from "../test/rendered_replies";
import { OverageDialog } from "./OverageDialog";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

// Dialogs render many rows through several steps; a busy machine can stretch that past the default.
const SLOW_RENDER_MS = 20_000;

const PLANS = {
  plans: [
    { key: "payg", kind: "payg", name: "Pay as you go", priceCents: 900, includedAgents: 1 },
    { key: "research", kind: "bundle", name: "Researcher", priceCents: 19900, includedAgents: 25 },
  ],
};
const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
const preview = (n: number, id = `ovp_${n}`) => ({ previewId: id, unitPriceCents: 900, totalCents: 900 * n });
let native: FakeNative;
let props: OverageDialogProps;

beforeEach(() => {
  native = install_fake_native();
  fake_stripe.reset();
  props = {
    agentsNeeded: 3,
    onOpenChange: vi.fn(),
    publishableKey: "pk_overage",
    card: visa,
    onResolved: vi.fn(),
    onNeedsCard: vi.fn(),
  };
});

const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const click = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

describe("OverageDialog", { timeout: SLOW_RENDER_MS }, () => {
  it("prices the missing agents and offers the bundles", async () => {
    render(<OverageDialog {...props} />);
    expect(screen.getByText("This needs 3 more agents than your wallet has left.")).toBeTruthy();
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(native.calls.find((c) => c.name === "billing_overage_preview")!.args).toEqual({ agentsNeeded: 3 });
    await answer("billing_overage_preview", preview(3));
    await answer("billing_plans", PLANS);
    expect(screen.getByText("Buy 3 agents")).toBeTruthy();
    expect(screen.getByText("$9.00/agent")).toBeTruthy();
    expect(screen.getByText("Save with a bundle")).toBeTruthy();
    expect(screen.getByText("Researcher Bundle")).toBeTruthy();
  });

  it("one agent is singular in the description and the choice", async () => {
    render(<OverageDialog {...props} agentsNeeded={1} />);
    await answer("billing_overage_preview", preview(1));
    expect(screen.getByText("This needs 1 more agent than your wallet has left.")).toBeTruthy();
    expect(screen.getByText("Buy 1 agent")).toBeTruthy();
  });

  it("pays the preview with the card on file and resolves", async () => {
    render(<OverageDialog {...props} />);
    await answer("billing_overage_preview", preview(3));
    await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
    expect(screen.getByText("Review your order")).toBeTruthy();
    expect(screen.getByText("Charged to your Visa •••• 4242.")).toBeTruthy();
    expect(screen.getByText("$9.00/agent × 3")).toBeTruthy();
    await click("Pay $27.00");
    await click("Pay $27.00");
    expect(native.pending("billing_overage_confirm")).toBe(1);
    expect(native.calls.at(-1)!.args).toEqual({ previewId: "ovp_3" });
    await answer("billing_overage_confirm", { status: "succeeded" });
    expect(props.onOpenChange).toHaveBeenCalledWith(false);
    expect(props.onResolved).toHaveBeenCalledOnce();
  });

  it.each([
    ["a message", { status: "card_declined", message: "Insufficient funds." }, "Insufficient funds."],
    ["no message", { status: "card_declined" }, "The card was declined."],
    ["requires_action without a secret", { status: "requires_action" }, "The card was declined."],
  ])("a declined confirmation with %s stays at review to pay again", async (_label, reply, text) => {
    render(<OverageDialog {...props} />);
    await answer("billing_overage_preview", preview(3));
    await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
    await click("Pay $27.00");
    await answer("billing_overage_confirm", reply);
    expect(screen.getByText(text)).toBeTruthy();
    expect(props.onResolved).not.toHaveBeenCalled();
    await click("Pay $27.00");
    const confirmations = native.calls.filter((c) => c.name === "billing_overage_confirm");
    expect(confirmations.map((c) => c.args)).toEqual([{ previewId: "ovp_3" }, { previewId: "ovp_3" }]);
  });

  it("no_card closes the dialog and asks for a card", async () => {
    render(<OverageDialog {...props} card={null} />);
    await answer("billing_overage_preview", preview(3));
    await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
    expect(
      screen.getByText("You don't have a card on file yet — you'll be asked to add one before anything is charged."),
    ).toBeTruthy();
    await click("Pay $27.00");
    await answer("billing_overage_confirm", { status: "no_card" });
    expect(props.onOpenChange).toHaveBeenCalledWith(false);
    expect(props.onNeedsCard).toHaveBeenCalledOnce();
  });

  it("requires_action with a secret shows the card form for the same total", async () => {
    render(<OverageDialog {...props} />);
    await answer("billing_overage_preview", preview(3));
    await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
    await click("Pay $27.00");
    await answer("billing_overage_confirm", { status: "requires_action", clientSecret: "pi_5_secret_q" });
    await act(async () => fake_stripe.settle(fake_stripe.object()));
    expect(screen.getByTestId("payment-element").dataset.clientSecret).toBe("pi_5_secret_q");
    expect(screen.getByRole("button", { name: "Pay $27.00" })).toBeTruthy();
    expect(screen.getByText("$27.00")).toBeTruthy();
  });

  it("drops a preview for an earlier number, so Pay confirms the preview shown", async () => {
    const { rerender } = render(<OverageDialog {...props} agentsNeeded={3} />);
    rerender(<OverageDialog {...props} agentsNeeded={5} />);
    await answer("billing_overage_preview", preview(3)); // the late reply for 3
    expect(screen.queryByText("Buy 5 agents")).toBeNull();
    await answer("billing_overage_preview", preview(5));
    await act(async () => fireEvent.click(screen.getByText("Buy 5 agents")));
    await click("Pay $45.00");
    expect(native.calls.at(-1)!.args).toEqual({ previewId: "ovp_5" });
  });

  it("a failed preview shows its text above Loading…", async () => {
    render(<OverageDialog {...props} />);
    await fail_rendered(native, "billing_overage_preview", "request failed: offline");
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    expect(screen.getByText("Loading…")).toBeTruthy();
  });
});

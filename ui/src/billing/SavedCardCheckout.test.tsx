import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake_stripe } from "../test/fake_stripe";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered, fail_rendered } from "../test/rendered_replies";
import { use_busy } from "../kit/use_busy";
import { SavedCardCheckout, type SavedCardCheckoutProps } from "./SavedCardCheckout";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

// Dialogs render many rows through several steps; a busy machine can stretch that past the default.
const SLOW_RENDER_MS = 20_000;

const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
let native: FakeNative;
let n = 0;
let props: Omit<SavedCardCheckoutProps, "charge">;

/** The checkout with a mark of its own, as a charge dialog gives it one. */
function Checkout(shown: Omit<SavedCardCheckoutProps, "charge">) {
  return <SavedCardCheckout {...shown} charge={use_busy()} />;
}

beforeEach(() => {
  native = install_fake_native();
  fake_stripe.reset();
  props = {
    item: { kind: "bundle", planKey: "analyst" },
    summary: { title: "Analyst Bundle", detail: "100 agents · $6.99/agent", totalCents: 69900 },
    card: visa,
    publishableKey: `pk_checkout_${++n}`,
    onBack: vi.fn(),
    onPaid: vi.fn(),
  };
});

const pay = () => act(async () => fireEvent.click(screen.getByRole("button", { name: "Pay $699.00" })));
const request_ids = () => native.calls.filter((c) => c.name === "billing_pay_saved_card").map((c) => c.args.requestId);
const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const fail = (name: string, error: string) => fail_rendered(native, name, error);

describe("SavedCardCheckout", { timeout: SLOW_RENDER_MS }, () => {
  it("pays with the saved card: the charge is for the item, and success is paid", async () => {
    render(<Checkout {...props} />);
    expect(screen.getByText("Visa •••• 4242")).toBeTruthy();
    expect(screen.getByText("Expires 12/28")).toBeTruthy();
    expect(screen.getByText("Agents you buy never expire")).toBeTruthy();
    await pay();
    await pay(); // ignored while the first is in flight
    expect(native.pending("billing_pay_saved_card")).toBe(1);
    expect(native.calls.at(-1)!.args).toMatchObject({ kind: "bundle", planKey: "analyst", quantity: null });
    await answer("billing_pay_saved_card", { status: "succeeded" });
    expect(props.onPaid).toHaveBeenCalledOnce();
  });

  it("a declined charge shows the service's message and the next attempt is a new request; a failed command repeats its request", async () => {
    render(<Checkout {...props} />);
    await pay();
    await answer("billing_pay_saved_card", { status: "card_declined", message: "Your card was declined." });
    expect(screen.getByText("Your card was declined. You can try again, or use a different payment method.")).toBeTruthy();
    expect(props.onPaid).not.toHaveBeenCalled();
    await pay();
    await fail("billing_pay_saved_card", "request failed: connection refused");
    expect(screen.getByText("request failed: connection refused")).toBeTruthy();
    expect(props.onPaid).not.toHaveBeenCalled();
    await pay();
    const [first, second, third] = request_ids();
    expect(second).not.toBe(first);
    expect(third).toBe(second);
    expect(String(first)).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    ["succeeded", "succeeded", null],
    ["processing", "processing", null],
    ["failed", "requires_payment_method", "Your card couldn't be verified. Please try again or use a different payment method."],
  ])("requires_action then a next action that ends %s", async (_label, status, text) => {
    render(<Checkout {...props} />);
    await pay();
    const stripe = fake_stripe.object();
    stripe.handleNextAction.mockResolvedValue({ paymentIntent: { status } });
    await answer("billing_pay_saved_card", { status: "requires_action", clientSecret: "pi_9_secret_z" });
    await act(async () => {
      fake_stripe.settle(stripe);
      await flush();
    });
    expect(stripe.handleNextAction).toHaveBeenCalledWith({ clientSecret: "pi_9_secret_z" });
    expect(props.onPaid).toHaveBeenCalledTimes(text === null ? 1 : 0);
    if (text !== null) expect(screen.getByText(text)).toBeTruthy();
  });

  it("requires_action without a publishable key does not pay", async () => {
    render(<Checkout {...props} publishableKey={null} />);
    await pay();
    await answer("billing_pay_saved_card", { status: "requires_action", clientSecret: "pi_9_secret_z" });
    expect(screen.getByText("Couldn't start card verification. Please try again.")).toBeTruthy();
    expect(props.onPaid).not.toHaveBeenCalled();
  });

  it("no_card switches to the new-card form, which starts a payment; back and forth starts a fresh one; the request id stays", async () => {
    render(<Checkout {...props} />);
    await pay();
    await answer("billing_pay_saved_card", { status: "no_card" });
    expect(native.pending("billing_purchase_intent")).toBe(1);
    expect(native.calls.at(-1)!.args).toEqual({ planKey: "analyst" });
    await answer("billing_purchase_intent", { clientSecret: "pi_1_secret_a" });
    await act(async () => fake_stripe.settle(fake_stripe.object()));
    expect(screen.getByTestId("payment-element").dataset.clientSecret).toBe("pi_1_secret_a");
    expect(screen.getByText("Paying this way replaces Visa •••• 4242 as your card on file.")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(props.onBack).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Use a different payment method" }));
    expect(native.pending("billing_purchase_intent")).toBe(1);
    await answer("billing_purchase_intent", { clientSecret: "pi_2_secret_b" });
    expect(screen.getByTestId("payment-element").dataset.clientSecret).toBe("pi_2_secret_b");

    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    await pay();
    const ids = request_ids();
    expect(ids[1]).toBe(ids[0]);
  });

  it("opened without a card, it asks for the agents' payment at once; a failed start offers only Back", async () => {
    render(<Checkout {...props} card={null} item={{ kind: "agents", quantity: 3 }} />);
    expect(native.calls.at(-1)).toEqual({ name: "billing_agents_purchase_intent", args: { quantity: 3 } });
    expect(screen.getByText("Loading…")).toBeTruthy();
    await fail("billing_agents_purchase_intent", "request failed: offline");
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(props.onBack).toHaveBeenCalledOnce();
  });
});

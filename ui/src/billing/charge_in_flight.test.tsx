import { act, fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fake_stripe, type Stripe } from "../test/fake_stripe";
import { install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered } from "../test/rendered_replies";
import { AddAgentsDialog } from "./AddAgentsDialog";
import { OverageDialog } from "./OverageDialog";
import { PaymentMethodDialog } from "./PaymentMethodDialog";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

const PLANS = {
  plans: [
    { key: "research", kind: "bundle", name: "Researcher", priceCents: 19900, includedAgents: 25 },
    { key: "analyst", kind: "bundle", name: "Analyst", priceCents: 69900, includedAgents: 100 },
  ],
};
const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
const VERIFYING = "Still being verified with your bank. You can close this window.";
const GO_AHEAD = "It may still go through. Press again to go ahead anyway.";
let native: FakeNative;
let on_open_change: ReturnType<typeof vi.fn<(open: boolean) => void>>;
let on_paid: ReturnType<typeof vi.fn<() => void>>;
// The provider is loaded once per key for the module's life: each test has a key of its own.
let n = 0;
let key: string;
let stripe: Stripe;
/** Answers the provider's pending confirmation (a card form's, a card action's or a card save's). */
let provider_answers: (result: unknown) => void;
let view: ReturnType<typeof render> | null = null;

beforeEach(() => {
  native = install_fake_native();
  fake_stripe.reset();
  on_open_change = vi.fn<(open: boolean) => void>();
  on_paid = vi.fn<() => void>();
  key = `pk_charge_${++n}`;
  stripe = fake_stripe.object();
  const answer = new Promise((resolve) => (provider_answers = resolve));
  for (const confirm of [stripe.confirmPayment, stripe.confirmSetup, stripe.handleNextAction]) confirm.mockReturnValue(answer);
});
afterEach(async () => {
  // A payment left unsettled outlives its dialog: settle it, so the next test starts without one.
  await act(async () => provider_answers({ error: { message: "Test over." } }));
  view = null;
  vi.useRealTimers();
});

/** Shows a dialog, or the same one with other properties. */
const show = (dialog: ReactElement) => (view ? view.rerender(dialog) : (view = render(dialog)));
const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));
const provider_ready = () => act(async () => fake_stripe.settle(stripe));
const close_button = () => screen.getByRole("button", { name: "Close" }) as HTMLButtonElement;
const try_to_close = async () => {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
  await press("Close");
};
const later = (ms: number) => act(async () => vi.advanceTimersByTime(ms));
const calls = (name: string) => native.calls.filter((c) => c.name === name).length;

const add_agents = (card: typeof visa | null) => (open = true) => (
  <AddAgentsDialog open={open} onOpenChange={on_open_change} publishableKey={key} card={card} onPurchased={on_paid} />
);
const overage = (open = true) => (
  <OverageDialog agentsNeeded={open ? 3 : null} onOpenChange={on_open_change} publishableKey={key} card={visa} onResolved={on_paid} onNeedsCard={() => {}} />
);
const card_dialog = (open = true) => (
  <PaymentMethodDialog open={open} onOpenChange={on_open_change} publishableKey={key} onSaved={on_paid} />
);

async function overage_dialog() {
  show(overage());
  await answer("billing_overage_preview", { previewId: "ovp_3", unitPriceCents: 900, totalCents: 2700 });
  await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
  await press("Pay $27.00");
}

async function add_agents_dialog(card: typeof visa | null, bundle = "Researcher Bundle") {
  show(add_agents(card)());
  await answer("billing_plans", PLANS);
  fireEvent.click(screen.getByText(bundle));
}

async function saved_card_charge_needing_action() {
  await add_agents_dialog(visa);
  await press("Pay $199.00");
  await answer("billing_pay_saved_card", { status: "requires_action", clientSecret: "pi_7_secret_y" });
  await provider_ready();
}

async function new_card_payment() {
  await add_agents_dialog(null);
  await answer("billing_purchase_intent", { clientSecret: "pi_8_secret_n" });
  await provider_ready();
  await press("Pay $199.00");
}

async function overage_card_action() {
  await overage_dialog();
  await answer("billing_overage_confirm", { status: "requires_action", clientSecret: "pi_5_secret_q" });
  await provider_ready();
  await press("Pay $27.00");
}

const card_form_declines = () => act(async () => provider_answers({ error: { message: "Declined." } }));

describe.each([
  {
    dialog: "the overage dialog paying with the card on file",
    pay: overage_dialog,
    decline: () => answer("billing_overage_confirm", { status: "declined", message: "Declined." }),
  },
  {
    dialog: "the overage dialog's card confirmation",
    pay: overage_card_action,
    decline: card_form_declines,
  },
  {
    dialog: "the Add agents dialog paying with the card on file",
    pay: async () => {
      await add_agents_dialog(visa);
      await press("Pay $199.00");
    },
    decline: () => answer("billing_pay_saved_card", { status: "declined", message: "Declined." }),
  },
  { dialog: "the Add agents dialog paying with a new card", pay: new_card_payment, decline: card_form_declines },
])("$dialog with a charge in flight", ({ pay, decline }) => {
  it("stays open until the charge answers, its close button disabled, shows the decline, then closes as asked", async () => {
    await pay();
    expect(close_button().disabled).toBe(true);
    await try_to_close();
    expect(on_open_change).not.toHaveBeenCalled();
    await decline();
    expect(screen.getByText(/^Declined\./)).toBeTruthy();
    expect(close_button().disabled).toBe(false);
    await try_to_close();
    expect(on_open_change).toHaveBeenCalledWith(false);
  });
});

const SUCCEEDED = { paymentIntent: { status: "succeeded" } };
/** Payments started at the service or the provider: whatever a pay button can send. */
const started = () =>
  calls("billing_pay_saved_card") +
  calls("billing_overage_confirm") +
  stripe.confirmPayment.mock.calls.length +
  stripe.confirmSetup.mock.calls.length;
/** Lets a card form that mounted on the last answer load its (cached) provider. */
const rendered = () => act(async () => {});

// Each waits on the provider's confirmation; `again` brings a reopened dialog back to the same purchase's pay button.
describe.each([
  {
    wait: "a saved-card charge's card confirmation",
    dialog: add_agents(visa),
    pay: saved_card_charge_needing_action,
    again: async () => {
      await answer("billing_plans", PLANS);
      fireEvent.click(screen.getByText("Researcher Bundle"));
    },
    label: "Pay $199.00",
    status: () => stripe.retrievePaymentIntent,
    secret: "pi_7_secret_y",
    success: SUCCEEDED,
  },
  {
    wait: "a new card's payment",
    dialog: add_agents(null),
    pay: new_card_payment,
    again: async () => {
      await answer("billing_plans", PLANS);
      fireEvent.click(screen.getByText("Researcher Bundle"));
      await answer("billing_purchase_intent", { clientSecret: "pi_9_secret_m" });
      await rendered();
    },
    label: "Pay $199.00",
    status: () => stripe.retrievePaymentIntent,
    secret: "pi_8_secret_n",
    success: SUCCEEDED,
  },
  {
    wait: "the overage's card confirmation",
    dialog: overage,
    pay: overage_card_action,
    again: async () => {
      await answer("billing_overage_preview", { previewId: "ovp_4", unitPriceCents: 900, totalCents: 2700 });
      await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
    },
    label: "Pay $27.00",
    status: () => stripe.retrievePaymentIntent,
    secret: "pi_5_secret_q",
    success: SUCCEEDED,
  },
  {
    wait: "a card save",
    dialog: card_dialog,
    pay: async () => {
      show(card_dialog());
      await answer("billing_wallet_setup_intent", { clientSecret: "seti_3_secret_s" });
      await provider_ready();
      await press("Save card");
    },
    again: async () => {
      await answer("billing_wallet_setup_intent", { clientSecret: "seti_4_secret_t" });
      await rendered();
    },
    label: "Save card",
    status: () => stripe.retrieveSetupIntent,
    secret: "seti_3_secret_s",
    success: { setupIntent: { status: "succeeded" } },
  },
])("$wait answered after the wait", (row) => {
  it("has its status asked at the bound, says it is still being verified, can be closed, and lands as the success", async () => {
    vi.useFakeTimers();
    await row.pay();
    await later(59_999);
    expect(row.status()).not.toHaveBeenCalled();
    await later(1);
    expect(row.status()).toHaveBeenCalledWith(row.secret);
    expect(screen.getByText(VERIFYING)).toBeTruthy();
    expect(close_button().disabled).toBe(false);
    show(row.dialog(false));
    await later(1_000);
    await act(async () => provider_answers(row.success));
    expect(on_paid).toHaveBeenCalledOnce();
  });

  it("as a failure charges nothing, says so, and paying again needs no warning", async () => {
    vi.useFakeTimers();
    await row.pay();
    await later(61_000);
    await act(async () => provider_answers({ error: { message: "Authentication failed." } }));
    expect(screen.getByText("Authentication failed.")).toBeTruthy();
    expect(screen.queryByText(VERIFYING)).toBeNull();
    expect(on_paid).not.toHaveBeenCalled();
    const before = started();
    await press(row.label);
    expect(started()).toBe(before + 1);
  });

  it("closed and opened again, still shows it being verified, tells a new payment first, and takes the late success", async () => {
    vi.useFakeTimers();
    await row.pay();
    await later(60_000);
    show(row.dialog(false));
    show(row.dialog(true));
    await row.again();
    expect(screen.getByText(VERIFYING)).toBeTruthy();
    const before = started();
    await press(row.label);
    expect(started()).toBe(before);
    expect(screen.getByText(GO_AHEAD)).toBeTruthy();
    await act(async () => provider_answers(row.success));
    expect(on_paid).toHaveBeenCalledOnce();
    expect(on_open_change).toHaveBeenCalledWith(false);
  });
});

describe("a saved-card charge's card confirmation unanswered within the wait", () => {
  it.each([
    ["succeeded", "succeeded", "paid"],
    ["processing", "processing", "paid"],
    ["needing a new card", "requires_payment_method", "Your card couldn't be verified. Please try again or use a different payment method."],
    ["cancelled", "canceled", "Your card couldn't be verified. Please try again or use a different payment method."],
    ["still requiring action", "requires_action", VERIFYING],
    ["unreadable", null, VERIFYING],
  ])("ends as its status %s says, and a success answered later still lands, once", async (_label, status, outcome) => {
    vi.useFakeTimers();
    stripe.retrievePaymentIntent.mockResolvedValue(status ? { paymentIntent: { status } } : { error: { message: "Offline." } });
    await saved_card_charge_needing_action();
    await later(60_000);
    expect(stripe.retrievePaymentIntent).toHaveBeenCalledWith("pi_7_secret_y");
    expect(on_paid).toHaveBeenCalledTimes(outcome === "paid" ? 1 : 0);
    if (outcome !== "paid") expect(screen.getByText(outcome)).toBeTruthy();
    await later(5_000);
    await act(async () => provider_answers(SUCCEEDED));
    expect(on_paid).toHaveBeenCalledOnce();
  });

  it("a new payment while it may still complete goes ahead on the second press", async () => {
    vi.useFakeTimers();
    await saved_card_charge_needing_action();
    await later(60_000);
    await press("Use a different payment method");
    expect(calls("billing_purchase_intent")).toBe(0);
    expect(screen.getByText(GO_AHEAD)).toBeTruthy();
    await press("Pay $199.00");
    expect(calls("billing_pay_saved_card")).toBe(2);
  });

  it("a late success after the dialog was opened again for another purchase leaves that one open", async () => {
    vi.useFakeTimers();
    await saved_card_charge_needing_action();
    await later(60_000);
    show(add_agents(visa)(false));
    show(add_agents(visa)(true));
    await answer("billing_plans", PLANS);
    fireEvent.click(screen.getByText("Analyst Bundle"));
    expect(screen.queryByText(VERIFYING)).toBeNull();
    await act(async () => provider_answers(SUCCEEDED));
    expect(on_paid).toHaveBeenCalledOnce();
    expect(on_open_change).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Pay $699.00" })).toBeTruthy();
  });
});

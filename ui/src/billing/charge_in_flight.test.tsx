import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fake_stripe, type Stripe } from "../test/fake_stripe";
import { install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered } from "../test/rendered_replies";
import { AddAgentsDialog } from "./AddAgentsDialog";
import { OverageDialog } from "./OverageDialog";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

const PLANS = { plans: [{ key: "research", kind: "bundle", name: "Researcher", priceCents: 19900, includedAgents: 25 }] };
const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
let native: FakeNative;
let on_open_change: ReturnType<typeof vi.fn<(open: boolean) => void>>;
// The provider is loaded once per key for the module's life: each test has a key of its own.
let n = 0;
let key: string;
let stripe: Stripe;
let card_form_answers: (result: unknown) => void;

beforeEach(() => {
  native = install_fake_native();
  fake_stripe.reset();
  on_open_change = vi.fn<(open: boolean) => void>();
  key = `pk_charge_${++n}`;
  stripe = fake_stripe.object();
  stripe.confirmPayment.mockReturnValue(new Promise((resolve) => (card_form_answers = resolve)));
});
afterEach(() => vi.useRealTimers());

const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));
const provider_ready = () => act(async () => fake_stripe.settle(stripe));
const try_to_close = async () => {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
  await press("Close");
};

async function overage_dialog() {
  render(<OverageDialog agentsNeeded={3} onOpenChange={on_open_change} publishableKey={key} card={visa} onResolved={() => {}} onNeedsCard={() => {}} />);
  await answer("billing_overage_preview", { previewId: "ovp_3", unitPriceCents: 900, totalCents: 2700 });
  await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
  await press("Pay $27.00");
}

async function add_agents_dialog(card: typeof visa | null) {
  render(<AddAgentsDialog open onOpenChange={on_open_change} publishableKey={key} card={card} onPurchased={() => {}} />);
  await answer("billing_plans", PLANS);
  fireEvent.click(screen.getByText("Researcher Bundle"));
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

const card_form_declines = () => act(async () => card_form_answers({ error: { message: "Declined." } }));

describe.each([
  {
    dialog: "the overage dialog paying with the card on file",
    pay: overage_dialog,
    decline: () => answer("billing_overage_confirm", { status: "declined", message: "Declined." }),
  },
  {
    dialog: "the overage dialog's card confirmation",
    pay: async () => {
      await overage_dialog();
      await answer("billing_overage_confirm", { status: "requires_action", clientSecret: "pi_5_secret_q" });
      await provider_ready();
      await press("Pay $27.00");
    },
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
  it("stays open until the charge answers, shows the decline, then closes as asked", async () => {
    await pay();
    await try_to_close();
    expect(on_open_change).not.toHaveBeenCalled();
    await decline();
    expect(screen.getByText(/^Declined\./)).toBeTruthy();
    await try_to_close();
    expect(on_open_change).toHaveBeenCalledWith(false);
  });
});

describe.each([
  {
    wait: "a saved-card charge's card confirmation",
    pay: saved_card_charge_needing_action,
    text: "Your card couldn't be verified. Please try again or use a different payment method.",
  },
  { wait: "a new card's payment", pay: new_card_payment, text: "Something went wrong. Please try again." },
])("$wait that the provider never answers", ({ pay, text }) => {
  it("holds the dialog for a minute, then shows why and lets it be left", async () => {
    vi.useFakeTimers();
    await pay();
    await act(async () => vi.advanceTimersByTime(59_999));
    await try_to_close();
    expect(on_open_change).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByText(text)).toBeTruthy();
    await try_to_close();
    expect(on_open_change).toHaveBeenCalledWith(false);
  });
});

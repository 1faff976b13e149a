import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake_stripe } from "../test/fake_stripe";
import { install_fake_native, type FakeNative } from "../test/fake_native";
import { answer_rendered } from "../test/rendered_replies";
import { AddAgentsDialog } from "./AddAgentsDialog";
import { OverageDialog } from "./OverageDialog";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

const PLANS = { plans: [{ key: "research", kind: "bundle", name: "Researcher", priceCents: 19900, includedAgents: 25 }] };
const visa = { brand: "visa", last4: "4242", expMonth: 12, expYear: 2028 };
let native: FakeNative;
let on_open_change: ReturnType<typeof vi.fn<(open: boolean) => void>>;

beforeEach(() => {
  native = install_fake_native();
  fake_stripe.reset();
  on_open_change = vi.fn<(open: boolean) => void>();
});

const answer = (name: string, value: unknown) => answer_rendered(native, name, value);
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));
const try_to_close = async () => {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
  await press("Close");
};

describe.each([
  {
    dialog: "the overage dialog",
    charge: "billing_overage_confirm",
    pay: async () => {
      render(<OverageDialog agentsNeeded={3} onOpenChange={on_open_change} publishableKey="pk" card={visa} onResolved={() => {}} onNeedsCard={() => {}} />);
      await answer("billing_overage_preview", { previewId: "ovp_3", unitPriceCents: 900, totalCents: 2700 });
      await act(async () => fireEvent.click(screen.getByText("Buy 3 agents")));
      await press("Pay $27.00");
    },
  },
  {
    dialog: "the Add agents dialog",
    charge: "billing_pay_saved_card",
    pay: async () => {
      render(<AddAgentsDialog open onOpenChange={on_open_change} publishableKey="pk" card={visa} onPurchased={() => {}} />);
      await answer("billing_plans", PLANS);
      fireEvent.click(screen.getByText("Researcher Bundle"));
      await press("Pay $199.00");
    },
  },
])("$dialog with a charge in flight", ({ charge, pay }) => {
  it("stays open until the charge answers, then closes as asked", async () => {
    await pay();
    await try_to_close();
    expect(on_open_change).not.toHaveBeenCalled();
    await answer(charge, { status: "declined", message: "Declined." });
    await try_to_close();
    expect(on_open_change).toHaveBeenCalledWith(false);
  });
});

import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake_stripe } from "../test/fake_stripe";
import { PaymentForm, type PaymentFormProps } from "./PaymentForm";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

// Dialogs render many rows through several steps; a busy machine can stretch that past the default.
const SLOW_RENDER_MS = 20_000;

let n = 0;
let props: PaymentFormProps;
beforeEach(() => {
  fake_stripe.reset();
  props = {
    publishableKey: `pk_form_${++n}`,
    clientSecret: "seti_1_secret_a",
    mode: "setup",
    purchase: `card_${n}`,
    submitLabel: "Save card",
    onCancel: vi.fn(),
    onSuccess: vi.fn(),
  };
});

async function loaded(stripe = fake_stripe.object()) {
  await act(async () => fake_stripe.settle(stripe));
  return stripe;
}

const submit_button = () => screen.getByRole("button", { name: "Save card" }) as HTMLButtonElement;

describe("PaymentForm", { timeout: SLOW_RENDER_MS }, () => {
  it("shows Loading… with submit disabled until the provider is ready", async () => {
    render(<PaymentForm {...props} />);
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(submit_button().disabled).toBe(true);
    await loaded();
    expect(screen.queryByText("Loading…")).toBeNull();
    expect(submit_button().disabled).toBe(false);
    expect(screen.getByTestId("payment-element").dataset.clientSecret).toBe("seti_1_secret_a");
  });

  it("shows the load failure with Cancel usable, and a new form loads again", async () => {
    const { unmount } = render(<PaymentForm {...props} />);
    await act(async () => fake_stripe.settle(new Error("offline")));
    expect(screen.getByText("Couldn't load Stripe. Check your connection and try again.")).toBeTruthy();
    expect(submit_button().disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(props.onCancel).toHaveBeenCalledOnce();
    unmount();
    render(<PaymentForm {...props} />);
    expect(fake_stripe.loads).toHaveLength(1);
  });

  it("confirms once for two quick submits, then succeeds", async () => {
    render(<PaymentForm {...props} />);
    const stripe = await loaded();
    let finish!: (value: unknown) => void;
    stripe.confirmSetup.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const form = submit_button().closest("form")!;
    fireEvent.submit(form);
    fireEvent.submit(form);
    expect(stripe.confirmSetup).toHaveBeenCalledOnce();
    expect(stripe.confirmSetup.mock.calls[0][0]).toMatchObject({ redirect: "if_required" });
    expect((screen.getByRole("button", { name: "Cancel" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish({ setupIntent: { status: "succeeded" } }));
    expect(props.onSuccess).toHaveBeenCalledOnce();
  });

  it.each([
    ["its message", { error: { message: "Your card number is incomplete." } }, "Your card number is incomplete."],
    ["a fallback", { error: {} }, "Something went wrong. Please try again."],
  ])("a confirmation error shows %s and the form stays for another try", async (_label, result, text) => {
    render(<PaymentForm {...props} mode="payment" submitLabel="Pay $9.00" />);
    const stripe = await loaded();
    stripe.confirmPayment.mockResolvedValue(result);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Pay $9.00" })));
    expect(screen.getByText(text)).toBeTruthy();
    expect(props.onSuccess).not.toHaveBeenCalled();
    expect((screen.getByRole("button", { name: "Pay $9.00" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("a new client secret mounts a new card form", async () => {
    const { rerender } = render(<PaymentForm {...props} />);
    await loaded();
    rerender(<PaymentForm {...props} clientSecret="seti_2_secret_b" />);
    expect(screen.getByTestId("payment-element").dataset.clientSecret).toBe("seti_2_secret_b");
  });
});

// A fake of billing/stripe_library for page tests: loadStripe answers with a
// promise the test settles, and the Stripe object's confirmations answer as
// the test sets them.
//   vi.mock("../billing/stripe_library", () => import("../test/fake_stripe"));
import { createContext, useContext, useState, type ReactNode } from "react";
import { vi } from "vitest";

export type Stripe = {
  confirmPayment: ReturnType<typeof vi.fn>;
  confirmSetup: ReturnType<typeof vi.fn>;
  handleNextAction: ReturnType<typeof vi.fn>;
  retrievePaymentIntent: ReturnType<typeof vi.fn>;
  retrieveSetupIntent: ReturnType<typeof vi.fn>;
};

interface PendingLoad {
  key: string;
  resolve: (stripe: Stripe | null) => void;
  reject: (error: unknown) => void;
}

export const fake_stripe = {
  loads: [] as PendingLoad[],
  /** A fresh Stripe object whose confirmations and status reads never answer until set. */
  object(): Stripe {
    const never = () => new Promise(() => {});
    return {
      confirmPayment: vi.fn(never),
      confirmSetup: vi.fn(never),
      handleNextAction: vi.fn(never),
      retrievePaymentIntent: vi.fn(never),
      retrieveSetupIntent: vi.fn(never),
    };
  },
  /** Settles the oldest pending load. */
  settle(value: Stripe | null | Error) {
    const load = fake_stripe.loads.shift();
    if (!load) throw new Error("no pending loadStripe");
    if (value instanceof Error) load.reject(value);
    else load.resolve(value);
  },
  reset() {
    fake_stripe.loads = [];
  },
};

export function loadStripe(key: string): Promise<Stripe | null> {
  return new Promise((resolve, reject) => fake_stripe.loads.push({ key, resolve, reject }));
}

const ELEMENTS = { fake: "elements" };
const Context = createContext<{ stripe: Stripe | null; clientSecret: string | null }>({ stripe: null, clientSecret: null });

export function Elements({ stripe, options, children }: {
  stripe: Stripe | null;
  options?: { clientSecret?: string };
  children?: ReactNode;
}) {
  // Like the provider's own, later options are ignored after mount.
  const [clientSecret] = useState(options?.clientSecret ?? null);
  return <Context.Provider value={{ stripe, clientSecret }}>{children}</Context.Provider>;
}

export const useStripe = () => useContext(Context).stripe;
export const useElements = () => (useContext(Context).stripe ? ELEMENTS : null);

export function PaymentElement() {
  return <div data-testid="payment-element" data-client-secret={useContext(Context).clientSecret ?? ""} />;
}

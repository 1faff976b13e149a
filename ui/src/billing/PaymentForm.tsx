// The payment provider's card entry with its confirm button, for a payment or
// for saving a card. Card numbers stay inside the provider's frames.
import { useEffect, useState, type FormEvent } from "react";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { LOADING } from "./BillingDialogContent";
import { use_busy, type Busy } from "../kit/use_busy";
import { load_payment_provider, PROVIDER_LOAD_FAILED, within_provider_wait } from "./payment_provider";
import { Elements, PaymentElement, useElements, useStripe, type Stripe, type StripeElements } from "./stripe_library";

export interface PaymentFormProps {
  publishableKey: string;
  clientSecret: string;
  mode: "payment" | "setup";
  submitLabel: string;
  cancelLabel?: string;
  onCancel: () => void;
  onSuccess: () => void;
  /** The charge dialog's mark of a charge in flight: a payment confirmed here holds the dialog open. */
  charge?: Busy;
}

type Provider = { state: "loading" } | { state: "failed" } | { state: "ready"; stripe: Stripe };

export function PaymentForm(props: PaymentFormProps) {
  const { publishableKey, clientSecret } = props;
  const [provider, set_provider] = useState<Provider>({ state: "loading" });

  useEffect(() => {
    let current = true;
    set_provider({ state: "loading" });
    load_payment_provider(publishableKey).then((stripe) => {
      if (current) set_provider(stripe ? { state: "ready", stripe } : { state: "failed" });
    });
    return () => {
      current = false;
    };
  }, [publishableKey]);

  if (provider.state !== "ready") {
    return (
      <div className="flex flex-col gap-3">
        {provider.state === "failed" ? <p className="text-sm text-destructive">{PROVIDER_LOAD_FAILED}</p> : LOADING}
        <FormButtons {...props} busy={false} ready={false} />
      </div>
    );
  }
  // The provider's Elements ignores a new client secret after mount: a new key or secret is a new form.
  return (
    <Elements key={`${publishableKey}\n${clientSecret}`} stripe={provider.stripe} options={{ clientSecret }}>
      <ProviderForm {...props} />
    </Elements>
  );
}

const CONFIRMATION_FAILED = "Something went wrong. Please try again.";

function ProviderForm(props: PaymentFormProps) {
  const stripe = useStripe();
  const elements = useElements();
  const own = use_busy();
  const confirmation = props.charge ?? own;
  const [error, set_error] = useState<string | null>(null);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!stripe || !elements) return;
    void confirmation.run(async () => {
      set_error(null);
      const message = await confirm_with_provider(stripe, elements, props.mode);
      if (message === null) props.onSuccess();
      else set_error(message);
    });
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <PaymentElement />
      {error && <p className="text-sm text-destructive">{error}</p>}
      <FormButtons {...props} busy={confirmation.busy()} ready={stripe !== null && elements !== null} />
    </form>
  );
}

/** Null when the provider confirmed, else the text to show, at the latest when the wait ends. */
async function confirm_with_provider(stripe: Stripe, elements: StripeElements, mode: PaymentFormProps["mode"]): Promise<string | null> {
  const options = { elements, redirect: "if_required" } as const;
  try {
    const result = await within_provider_wait<{ error?: { message?: string } }>(
      mode === "setup" ? stripe.confirmSetup(options) : stripe.confirmPayment(options),
      { error: {} },
    );
    return result.error ? result.error.message || CONFIRMATION_FAILED : null;
  } catch (failure) {
    return String(failure);
  }
}

function FormButtons({ submitLabel, cancelLabel = "Cancel", onCancel, busy, ready }: PaymentFormProps & {
  busy: boolean;
  ready: boolean;
}) {
  return (
    <div className="flex justify-end gap-2">
      <Button type="button" variant="outline" onClick={onCancel} disabled={busy}>
        {cancelLabel}
      </Button>
      <Button type="submit" disabled={!ready || busy}>
        {busy && <Spinner />}
        {submitLabel}
      </Button>
    </div>
  );
}

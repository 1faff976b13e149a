// The payment provider's card entry with its confirm button, for a payment or
// for saving a card. Card numbers stay inside the provider's frames.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { LOADING } from "./BillingDialogContent";
import { load_payment_provider, PROVIDER_LOAD_FAILED } from "./payment_provider";
import { Elements, PaymentElement, useElements, useStripe, type Stripe } from "./stripe_library";

export interface PaymentFormProps {
  publishableKey: string;
  clientSecret: string;
  mode: "payment" | "setup";
  submitLabel: string;
  cancelLabel?: string;
  onCancel: () => void;
  onSuccess: () => void;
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

function ProviderForm(props: PaymentFormProps) {
  const stripe = useStripe();
  const elements = useElements();
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const running = useRef(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!stripe || !elements || running.current) return;
    running.current = true;
    set_busy(true);
    set_error(null);
    let message: string | null;
    try {
      const options = { elements, redirect: "if_required" } as const;
      const result = await (props.mode === "setup" ? stripe.confirmSetup(options) : stripe.confirmPayment(options));
      message = result.error ? result.error.message || "Something went wrong. Please try again." : null;
    } catch (failure) {
      message = String(failure);
    }
    running.current = false;
    set_busy(false);
    if (message === null) props.onSuccess();
    else set_error(message);
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <PaymentElement />
      {error && <p className="text-sm text-destructive">{error}</p>}
      <FormButtons {...props} busy={busy} ready={stripe !== null && elements !== null} />
    </form>
  );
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

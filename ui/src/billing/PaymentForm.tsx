// The payment provider's card entry with its confirm button, for a payment or
// for saving a card. Card numbers stay inside the provider's frames.
import { useEffect, useState, type FormEvent } from "react";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { LOADING } from "./BillingDialogContent";
import { use_busy, type Busy } from "../kit/use_busy";
import { intent_outcome, load_payment_provider, PROVIDER_LOAD_FAILED } from "./payment_provider";
import { use_unsettled, type Wait } from "./unsettled_payments";
import { Elements, PaymentElement, useElements, useStripe, type Stripe, type StripeElements } from "./stripe_library";

export interface PaymentFormProps {
  publishableKey: string;
  clientSecret: string;
  mode: "payment" | "setup";
  submitLabel: string;
  cancelLabel?: string;
  onCancel: () => void;
  onSuccess: () => void;
  /** What the payment buys (or "card" for saving one): a payment for it left unsettled guards the next. */
  purchase: string;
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
  const payment = use_unsettled(props.purchase, props.onSuccess, set_error);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!stripe || !elements) return;
    payment.anew(() =>
      confirmation.run(async () => {
        set_error(null);
        payment.land(await confirm_with_provider(stripe, elements, props, payment.wait));
      }),
    )();
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <PaymentElement />
      {error && <p className="text-sm text-destructive">{error}</p>}
      {payment.notice}
      <FormButtons {...props} busy={confirmation.busy()} ready={stripe !== null && elements !== null} />
    </form>
  );
}

/** The provider's confirmation: null when it confirmed, else the text to show; undefined while it gave no outcome. */
function confirm_with_provider(stripe: Stripe, elements: StripeElements, { mode, clientSecret }: PaymentFormProps, wait: Wait) {
  const options = { elements, redirect: "if_required" } as const;
  const setup = mode === "setup";
  return wait(
    (setup ? stripe.confirmSetup(options) : stripe.confirmPayment(options)).then((result) =>
      result.error ? result.error.message || CONFIRMATION_FAILED : null,
    ),
    async () =>
      intent_outcome(
        await (setup ? stripe.retrieveSetupIntent(clientSecret) : stripe.retrievePaymentIntent(clientSecret)),
        CONFIRMATION_FAILED,
      ),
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

// The payment provider's browser library, loaded once per publishable key,
// the card holder's confirmation of a saved-card payment, and a payment's
// status read as its outcome.
import { loadStripe, type Stripe } from "./stripe_library";
import type { Outcome, Wait } from "./unsettled_payments";

export const PROVIDER_LOAD_FAILED = "Couldn't load Stripe. Check your connection and try again.";

let cache: { key: string; promise: Promise<Stripe | null> } | null = null;

/**
 * The provider for a key, loaded once while no other key is used in between.
 * A failed load gives null and leaves the cache, so the next use tries again.
 */
export function load_payment_provider(publishableKey: string): Promise<Stripe | null> {
  if (cache?.key === publishableKey) return cache.promise;
  const entry = {
    key: publishableKey,
    promise: loadStripe(publishableKey)
      .catch(() => null)
      .then((stripe) => {
        if (!stripe && cache === entry) cache = null;
        return stripe;
      }),
  };
  cache = entry;
  return entry.promise;
}

const NOT_VERIFIED = "Your card couldn't be verified. Please try again or use a different payment method.";

type Intents = { paymentIntent?: { status: string }; setupIntent?: { status: string } };

/** An intent's status as an outcome: paid, `failed` once it needs a new payment or was cancelled, else none yet. */
export const intent_outcome = ({ paymentIntent, setupIntent }: Intents, failed: string): Outcome => {
  const status = (paymentIntent ?? setupIntent)?.status;
  if (status === "succeeded" || status === "processing") return null;
  if (status === "requires_payment_method" || status === "canceled") return failed;
};

/** The card holder's confirmation of a saved-card payment, as an outcome (paid also while it is being processed). */
export function complete_card_action(publishableKey: string, clientSecret: string, wait: Wait): Promise<Outcome> {
  const stripe = load_payment_provider(publishableKey);
  return wait(card_action(stripe, clientSecret), async () =>
    intent_outcome(await (await stripe)!.retrievePaymentIntent(clientSecret), NOT_VERIFIED),
  );
}

async function card_action(provider: Promise<Stripe | null>, clientSecret: string): Promise<string | null> {
  const stripe = await provider;
  if (!stripe) return PROVIDER_LOAD_FAILED;
  const result = await stripe.handleNextAction({ clientSecret });
  if (result.error) return result.error.message || "Your card couldn't be verified.";
  return intent_outcome(result, NOT_VERIFIED) === null ? null : NOT_VERIFIED;
}

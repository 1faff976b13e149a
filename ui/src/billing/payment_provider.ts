// The payment provider's browser library, loaded once per publishable key,
// the card holder's confirmation of a saved-card payment, and the bound on
// every wait for the provider.
import { loadStripe, type Stripe } from "./stripe_library";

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

/** How long the page waits on the provider's answers: as long as the native side waits on a call. */
export const PROVIDER_WAIT_MS = 60_000;

/** The provider's answer, or `late` when none came within the wait. */
export function within_provider_wait<T>(answer: Promise<T>, late: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<T>((resolve) => {
    timer = setTimeout(() => resolve(late), PROVIDER_WAIT_MS);
  });
  return Promise.race([answer, deadline]).finally(() => clearTimeout(timer));
}

const NOT_VERIFIED = "Your card couldn't be verified. Please try again or use a different payment method.";

/** Null when the payment is done (or being processed), else the text to show, at the latest when the wait ends. */
export function complete_card_action(publishableKey: string, clientSecret: string): Promise<string | null> {
  return within_provider_wait(card_action(publishableKey, clientSecret), NOT_VERIFIED);
}

async function card_action(publishableKey: string, clientSecret: string): Promise<string | null> {
  const stripe = await load_payment_provider(publishableKey);
  if (!stripe) return PROVIDER_LOAD_FAILED;
  const result = await stripe.handleNextAction({ clientSecret });
  if (result.error) return result.error.message || "Your card couldn't be verified.";
  const status = result.paymentIntent?.status;
  if (status === "succeeded" || status === "processing") return null;
  return NOT_VERIFIED;
}

// The one module that imports the payment provider's browser library and its
// React bindings. "pure" loads the provider's script only when loadStripe is
// first called, not at page start. Tests replace this module with a fake.
export { loadStripe } from "@stripe/stripe-js/pure";
export { Elements, PaymentElement, useElements, useStripe } from "@stripe/react-stripe-js";
export type { Stripe, StripeElements } from "@stripe/stripe-js";

// The review-and-pay step of one purchase: pays with the card on file, or
// falls back to a new card entered in the payment provider's form.
import { useEffect, useState } from "react";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { CreditCardIcon } from "../kit/icons";
import {
  billing_agents_purchase_intent,
  billing_pay_saved_card,
  billing_purchase_intent,
} from "../native/command_bindings";
import type { ChargeResult, SavedCard } from "../native/records";
import { AgentsNeverExpireNote } from "./AgentsNeverExpireNote";
import { LOADING } from "./BillingDialogContent";
import type { Busy } from "../kit/use_busy";
import { card_expiry, card_line, format_money, type OrderSummary } from "./billing_formats";
import { OrderSummaryCard } from "./OrderSummaryCard";
import { PaymentForm } from "./PaymentForm";
import { complete_card_action } from "./payment_provider";
import { use_unsettled } from "./unsettled_payments";

export type PurchaseItem = { kind: "bundle"; planKey: string } | { kind: "agents"; quantity: number };

/** A chosen purchase with what its checkout shows. */
export interface Checkout {
  item: PurchaseItem;
  summary: OrderSummary;
}

export interface SavedCardCheckoutProps {
  item: PurchaseItem;
  summary: OrderSummary;
  card: SavedCard | null;
  publishableKey: string | null;
  /** The dialog's mark of a charge in flight. */
  charge: Busy;
  onBack: () => void;
  onPaid: () => void;
}

const start_payment = (item: PurchaseItem) =>
  item.kind === "bundle" ? billing_purchase_intent(item.planKey) : billing_agents_purchase_intent(item.quantity);

export function SavedCardCheckout({ item, summary, card, publishableKey, charge, onBack, onPaid }: SavedCardCheckoutProps) {
  const [method, set_method] = useState<"saved" | "new">(card ? "saved" : "new");
  const [client_secret, set_client_secret] = useState<string | null>(null);
  const busy = charge.busy();
  const [error, set_error] = useState<string | null>(null);
  const [request_id] = useState(() => ({ current: crypto.randomUUID() }));
  const pay_label = `Pay ${format_money(summary.totalCents)}`;
  const purchase = JSON.stringify(item);
  const payment = use_unsettled(purchase, onPaid, set_error);

  useEffect(() => {
    if (method !== "new" || client_secret !== null) return;
    let current = true;
    start_payment(item).then(
      (reply) => current && set_client_secret(reply.clientSecret),
      (failure) => current && set_error(String(failure)),
    );
    return () => {
      current = false;
    };
  }, [item, method, client_secret]);

  /** A saved-card charge's reply: paid, confirmed by the card holder, the new-card form, or declined. */
  const settle_charge = async (reply: ChargeResult) => {
    switch (reply.status) {
      case "succeeded":
        return onPaid();
      case "requires_action":
        return payment.land(
          publishableKey && reply.clientSecret
            ? await complete_card_action(publishableKey, reply.clientSecret, payment.wait)
            : "Couldn't start card verification. Please try again.",
        );
      case "no_card":
        return set_method("new");
    }
    // A declined charge is done with at the service: the next attempt is a new request.
    request_id.current = crypto.randomUUID();
    set_error(`${reply.message || "The card was declined."} You can try again, or use a different payment method.`);
  };

  const pay = () =>
    charge.run(async () => {
      set_error(null);
      try {
        await settle_charge(await billing_pay_saved_card(item, request_id.current));
      } catch (failure) {
        // A failed command may have reached the service: the next attempt repeats the same request.
        set_error(String(failure));
      }
    });

  const use_new_card = () => {
    set_error(null);
    set_method("new");
  };
  const back_from_new_card = () => {
    if (!card) return onBack();
    set_error(null);
    set_client_secret(null);
    set_method("saved");
  };

  const error_line = error && <p className="text-sm text-destructive">{error}</p>;
  let body;
  if (method === "saved" && card) {
    const expiry = card_expiry(card);
    body = (
      <>
        <div className="flex items-center gap-3 rounded-lg border px-4 py-3">
          <CreditCardIcon className="size-5 text-muted-foreground" />
          <div className="flex min-w-0 flex-1 flex-col">
            <span className="font-medium">{card_line(card)}</span>
            {expiry && <span className="text-sm text-muted-foreground">Expires {expiry}</span>}
          </div>
          <Button variant="link" size="sm" onClick={payment.anew(use_new_card)} disabled={busy}>
            Use a different payment method
          </Button>
        </div>
        {error_line}
        {payment.notice}
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onBack} disabled={busy}>
            Back
          </Button>
          <Button onClick={payment.anew(pay)} disabled={busy}>
            {busy && <Spinner />}
            {pay_label}
          </Button>
        </div>
      </>
    );
  } else if (client_secret !== null && publishableKey) {
    body = (
      <>
        {error_line}
        <PaymentForm
          publishableKey={publishableKey}
          clientSecret={client_secret}
          mode="payment"
          purchase={purchase}
          submitLabel={pay_label}
          cancelLabel="Back"
          onCancel={back_from_new_card}
          charge={charge}
          onSuccess={onPaid}
        />
        {card && (
          <p className="text-sm text-muted-foreground">Paying this way replaces {card_line(card)} as your card on file.</p>
        )}
      </>
    );
  } else if (error) {
    body = (
      <>
        {error_line}
        <div className="flex justify-end">
          <Button variant="outline" onClick={onBack}>
            Back
          </Button>
        </div>
      </>
    );
  } else {
    body = LOADING;
  }

  return (
    <div className="flex flex-col gap-4">
      <OrderSummaryCard {...summary} />
      <AgentsNeverExpireNote />
      {body}
    </div>
  );
}

// Saves a card with the payment provider, or replaces the one on file.
import { useEffect, useState } from "react";
import { Dialog } from "../kit/Dialog";
import { billing_wallet_setup_intent } from "../native/command_bindings";
import { BillingDialogContent, LOADING } from "./BillingDialogContent";
import { PaymentForm } from "./PaymentForm";

export interface PaymentMethodDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  onSaved: () => void;
  /** Titles the dialog for replacing the card on file. */
  replacing?: boolean;
}

export function PaymentMethodDialog(props: PaymentMethodDialogProps) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      {props.open && <PaymentMethodContent {...props} />}
    </Dialog>
  );
}

// Mounted only while open: closing clears the setup and its error.
function PaymentMethodContent({ onOpenChange, publishableKey, onSaved, replacing = false }: PaymentMethodDialogProps) {
  const [client_secret, set_client_secret] = useState<string | null>(null);
  const [error, set_error] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    billing_wallet_setup_intent().then(
      (reply) => current && set_client_secret(reply.clientSecret),
      (failure) => current && set_error(String(failure)),
    );
    return () => {
      current = false;
    };
  }, []);

  let body;
  if (error) body = <p className="text-sm text-destructive">{error}</p>;
  else if (!client_secret || !publishableKey) body = LOADING;
  else
    body = (
      <PaymentForm
        publishableKey={publishableKey}
        clientSecret={client_secret}
        mode="setup"
        purchase="card"
        submitLabel="Save card"
        onCancel={() => onOpenChange(false)}
        onSuccess={() => {
          onOpenChange(false);
          onSaved();
        }}
      />
    );

  const header = replacing
    ? {
        title: "Update payment method",
        description: "Your current card is replaced once the new one is saved. You won't be charged now.",
      }
    : { title: "Add a payment method", description: "Saved securely with Stripe. You won't be charged until you use it." };
  return <BillingDialogContent {...header}>{body}</BillingDialogContent>;
}

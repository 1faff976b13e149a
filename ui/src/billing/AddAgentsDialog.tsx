// Pick a number of agents at the pay-as-you-go price, or a bundle, then check out.
import { useEffect, useRef, useState } from "react";
import { Button } from "../kit/Button";
import { MinusIcon, PlusIcon } from "../kit/icons";
import { use_is_current } from "../kit/use_is_current";
import { billing_agents_quote, billing_plans } from "../native/command_bindings";
import type { AgentsQuote, Plan, SavedCard } from "../native/records";
import { AgentsNeverExpireNote } from "./AgentsNeverExpireNote";
import { BillingDialogContent, LOADING, ORDER_REVIEW } from "./BillingDialogContent";
import { ChargeDialog } from "./ChargeDialog";
import type { Busy } from "../kit/use_busy";
import { agents_order_summary, bundle_order_summary, format_money } from "./billing_formats";
import { PlanCard } from "./PlanCard";
import { SavedCardCheckout, type Checkout } from "./SavedCardCheckout";
import { split_plans } from "./split_plans";

export interface AddAgentsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  card: SavedCard | null;
  onPurchased: () => void;
}

const START_QUANTITY = 5;

export function AddAgentsDialog(props: AddAgentsDialogProps) {
  return (
    <ChargeDialog open={props.open} onOpenChange={props.onOpenChange}>
      {(charge) => <AddAgentsContent {...props} charge={charge} />}
    </ChargeDialog>
  );
}

// Mounted only while open, so closing puts every choice back to its start.
function AddAgentsContent({ onOpenChange, publishableKey, card, onPurchased, charge }: AddAgentsDialogProps & { charge: Busy }) {
  const [plans, set_plans] = useState<{ bundles: Plan[]; payg: Plan | null } | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [checkout, set_checkout] = useState<Checkout | null>(null);
  const [quantity, set_quantity] = useState(START_QUANTITY);
  // Each quote is kept with the quantity it prices.
  const [quote, set_quote] = useState<{ quantity: number; quote: AgentsQuote } | null>(null);
  const latest_quantity = useRef(quantity);
  latest_quantity.current = quantity;
  const payg = plans?.payg ?? null;

  useEffect(() => {
    let current = true;
    billing_plans().then(
      (reply) => current && set_plans(split_plans(reply.plans)),
      (failure) => current && set_error(String(failure)),
    );
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    if (!payg) return;
    let current = true;
    const take = (reply: AgentsQuote, error: string | null) => {
      if (!current || latest_quantity.current !== quantity) return;
      set_quote({ quantity, quote: reply });
      set_error(error);
    };
    billing_agents_quote(quantity).then(
      (reply) => take(reply, null),
      // Without its quote the quantity is priced at the plan's price, and can still be bought.
      (failure) => take({ unitPriceCents: payg.priceCents, totalCents: payg.priceCents * quantity }, String(failure)),
    );
    return () => {
      current = false;
    };
  }, [payg, quantity]);

  // The pay button and its summary use only the quote of the quantity shown.
  const current_quote = quote?.quantity === quantity ? quote.quote : null;
  const unit_cents = quote?.quote.unitPriceCents ?? payg?.priceCents ?? 0;

  const buy_agents = () => {
    if (!current_quote) return;
    set_checkout({
      item: { kind: "agents", quantity },
      summary: agents_order_summary(quantity, current_quote.unitPriceCents, current_quote.totalCents),
    });
  };

  // A late payment lands in this view only while it is shown: a dialog opened since stays open.
  const shown = use_is_current("");
  const paid = () => {
    if (shown("")) onOpenChange(false);
    onPurchased();
  };

  let body;
  if (checkout) {
    body = (
      <SavedCardCheckout
        {...checkout}
        card={card}
        publishableKey={publishableKey}
        charge={charge}
        onBack={() => set_checkout(null)}
        onPaid={paid}
      />
    );
  } else if (plans) {
    body = (
      <div className="flex flex-col gap-3">
        <AgentsNeverExpireNote />
        {payg && (
          <div className="flex items-center justify-between gap-3 rounded-lg border px-4 py-3">
            <div className="flex flex-col">
              <span className="font-semibold">Pay as you go</span>
              <span className="text-sm text-muted-foreground">{format_money(unit_cents)}/agent</span>
            </div>
            <div className="flex items-center gap-2">
              <Button
                variant="outline"
                size="icon-sm"
                aria-label="Fewer agents"
                disabled={quantity <= 1}
                onClick={() => set_quantity((q) => Math.max(1, q - 1))}
              >
                <MinusIcon />
              </Button>
              <span className="w-8 text-center tabular-nums" aria-label="Agents">
                {quantity}
              </span>
              <Button variant="outline" size="icon-sm" aria-label="More agents" onClick={() => set_quantity((q) => q + 1)}>
                <PlusIcon />
              </Button>
              <Button onClick={buy_agents} disabled={!current_quote}>
                Buy {current_quote ? format_money(current_quote.totalCents) : ""}
              </Button>
            </div>
          </div>
        )}
        {plans.bundles.map((plan) => (
          <PlanCard
            key={plan.key}
            plan={plan}
            payg={payg}
            onSelect={() => set_checkout({ item: { kind: "bundle", planKey: plan.key }, summary: bundle_order_summary(plan) })}
          />
        ))}
      </div>
    );
  } else {
    body = LOADING;
  }

  const header = checkout
    ? ORDER_REVIEW
    : { title: "Add agents", description: "Buy agents as you need them, or save with a bundle." };
  return (
    <BillingDialogContent {...header} error={error} busy={charge.busy()}>
      {body}
    </BillingDialogContent>
  );
}

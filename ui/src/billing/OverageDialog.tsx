// When a run lacks agents: price exactly the missing ones and charge the card
// on file, or buy a bundle instead.
import { useEffect, useState } from "react";
import { Button } from "../kit/Button";
import { DialogFooter } from "../kit/Dialog";
import { Spinner } from "../kit/Spinner";
import { use_is_current } from "../kit/use_is_current";
import { billing_overage_confirm, billing_overage_preview, billing_plans } from "../native/command_bindings";
import type { OveragePreview, Plan, SavedCard } from "../native/records";
import { AgentsNeverExpireNote } from "./AgentsNeverExpireNote";
import { BillingDialogContent, LOADING, ORDER_REVIEW } from "./BillingDialogContent";
import { ChargeDialog } from "./ChargeDialog";
import type { Busy } from "../kit/use_busy";
import { agents_count, agents_order_summary, bundle_order_summary, card_line, format_money, type OrderSummary } from "./billing_formats";
import { OrderSummaryCard } from "./OrderSummaryCard";
import { PaymentForm } from "./PaymentForm";
import { PlanCard } from "./PlanCard";
import { SavedCardCheckout, type Checkout } from "./SavedCardCheckout";
import { split_plans } from "./split_plans";
import { use_unsettled } from "./unsettled_payments";

export interface OverageDialogProps {
  agentsNeeded: number | null;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  card: SavedCard | null;
  onResolved: () => void;
  onNeedsCard: () => void;
}

export function OverageDialog(props: OverageDialogProps) {
  const open = props.agentsNeeded !== null;
  return (
    <ChargeDialog open={open} onOpenChange={props.onOpenChange}>
      {/* A new number is a new dialog: every step starts over. */}
      {(charge) => <OverageContent key={props.agentsNeeded} {...props} agentsNeeded={props.agentsNeeded!} charge={charge} />}
    </ChargeDialog>
  );
}

function OverageContent(props: OverageDialogProps & { agentsNeeded: number; charge: Busy }) {
  const { agentsNeeded, publishableKey, card, onResolved, onNeedsCard, charge } = props;
  const [preview, set_preview] = useState<OveragePreview | null>(null);
  const [plans, set_plans] = useState<{ bundles: Plan[]; payg: Plan | null }>({ bundles: [], payg: null });
  const [error, set_error] = useState<string | null>(null);
  const busy = charge.busy();
  const [checkout, set_checkout] = useState<Checkout | null>(null);
  const [reviewing, set_reviewing] = useState(false);
  const [card_action, set_card_action] = useState<{ clientSecret: string; summary: OrderSummary } | null>(null);

  // Keyed by the number: replies for an earlier number land in an unmounted dialog and are dropped.
  useEffect(() => {
    let current = true;
    billing_overage_preview(agentsNeeded).then(
      (reply) => current && set_preview(reply),
      (failure) => current && set_error(String(failure)),
    );
    billing_plans().then(
      (reply) => current && set_plans(split_plans(reply.plans)),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [agentsNeeded]);

  // A late payment lands in this view only while it is shown: a dialog opened since stays open.
  const shown = use_is_current("");
  const close = () => shown("") && props.onOpenChange(false);
  const resolved = () => {
    close();
    onResolved();
  };
  const payment = use_unsettled("overage", resolved, set_error);
  const summary: OrderSummary | null =
    preview && agents_order_summary(agentsNeeded, preview.unitPriceCents, preview.totalCents);

  const confirm = () =>
    preview &&
    charge.run(async () => {
      set_error(null);
      try {
        const reply = await billing_overage_confirm(preview.previewId);
        if (reply.status === "succeeded") resolved();
        else if (reply.status === "requires_action" && reply.clientSecret) {
          set_reviewing(false);
          set_card_action({ clientSecret: reply.clientSecret, summary: summary! });
        } else if (reply.status === "no_card") {
          close();
          onNeedsCard();
        } else set_error(reply.message || "The card was declined.");
      } catch (failure) {
        set_error(String(failure));
      }
    });

  const ordering = card_action !== null || checkout !== null || (preview !== null && reviewing);
  let body;
  if (checkout) {
    body = (
      <SavedCardCheckout
        {...checkout}
        card={card}
        publishableKey={publishableKey}
        charge={charge}
        onBack={() => set_checkout(null)}
        onPaid={resolved}
      />
    );
  } else if (card_action && publishableKey) {
    body = (
      <>
        <OrderSummaryCard {...card_action.summary} />
        <PaymentForm
          publishableKey={publishableKey}
          clientSecret={card_action.clientSecret}
          mode="payment"
          purchase="overage"
          submitLabel={`Pay ${format_money(card_action.summary.totalCents)}`}
          onCancel={close}
          charge={charge}
          onSuccess={resolved}
        />
      </>
    );
  } else if (preview && summary && reviewing && !card_action) {
    body = (
      <>
        <OrderSummaryCard {...summary} />
        <p className="text-sm text-muted-foreground">
          {card
            ? `Charged to your ${card_line(card)}.`
            : "You don't have a card on file yet — you'll be asked to add one before anything is charged."}
        </p>
        {payment.notice}
        <DialogFooter>
          <Button variant="outline" onClick={() => set_reviewing(false)} disabled={busy}>
            Back
          </Button>
          <Button onClick={payment.anew(confirm)} disabled={busy}>
            {busy && <Spinner />}
            Pay {format_money(preview.totalCents)}
          </Button>
        </DialogFooter>
      </>
    );
  } else if (preview) {
    body = (
      <>
        <button
          type="button"
          disabled={busy}
          onClick={() => set_reviewing(true)}
          className="flex w-full items-center justify-between gap-4 rounded-lg border px-4 py-3 text-left hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
        >
          <span className="flex flex-col">
            <span className="font-semibold">Buy {agents_count(agentsNeeded)}</span>
            <span className="text-sm text-muted-foreground">{format_money(preview.unitPriceCents)}/agent</span>
          </span>
          <span className="font-semibold tabular-nums">{format_money(preview.totalCents)}</span>
        </button>
        {plans.bundles.length > 0 && (
          <>
            <div className="flex items-center gap-3 text-xs text-muted-foreground" role="separator">
              <span className="h-px flex-1 bg-border" />
              Save with a bundle
              <span className="h-px flex-1 bg-border" />
            </div>
            {plans.bundles.map((plan) => (
              <PlanCard
                key={plan.key}
                plan={plan}
                payg={plans.payg}
                disabled={busy}
                onSelect={() =>
                  set_checkout({ item: { kind: "bundle", planKey: plan.key }, summary: bundle_order_summary(plan) })
                }
              />
            ))}
            <AgentsNeverExpireNote />
          </>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            Cancel
          </Button>
        </DialogFooter>
      </>
    );
  } else {
    body = LOADING;
  }

  const header = ordering
    ? ORDER_REVIEW
    : {
        title: "More agents needed",
        description: `This needs ${agentsNeeded} more agent${agentsNeeded === 1 ? "" : "s"} than your wallet has left.`,
      };
  return (
    <BillingDialogContent {...header} error={error} busy={busy}>
      {body}
    </BillingDialogContent>
  );
}

// The billing view: the agent balance and what it saved, the card on file,
// and the activity ledger with receipts.
import { useState } from "react";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { Card, CardContent } from "../kit/Card";
import {
  ConfirmDialog,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import { CreditCardIcon, PlusIcon } from "../kit/icons";
import { Tabs, TabsList, TabsTrigger } from "../kit/Tabs";
import { toast } from "../kit/Toaster";
import { billing_card_remove, billing_receipt, open_external } from "../native/command_bindings";
import type { SavedCard, Wallet } from "../native/records";
import { AddAgentsDialog } from "./AddAgentsDialog";
import { LOADING } from "./BillingDialogContent";
import { send_wallet_changed } from "./billing_events";
import { card_expired, card_expiry, card_line, format_count } from "./billing_formats";
import { LedgerRow } from "./LedgerRow";
import { PaymentMethodDialog } from "./PaymentMethodDialog";
import { StatTile } from "./StatTile";
import { useLedger, type Ledger, type LedgerFilter } from "./use_ledger";
import { useWalletWatcher } from "./wallet_watcher";

export interface BillingPageProps {
  onOpenProject: (uuid: string) => void;
}

const HOURS_PER_AGENT = 5;

const FILTERS: { value: LedgerFilter; label: string; empty: string }[] = [
  { value: "all", label: "All", empty: "Nothing here yet. Runs and purchases will show up as they happen." },
  {
    value: "usage",
    label: "Usage",
    empty: "No agents have run yet. Each run you start will show up here, linked back to its project.",
  },
  {
    value: "purchases",
    label: "Purchases",
    empty: "No purchases yet. When you add agents, each purchase and its receipt will show up here.",
  },
];

export function BillingPage({ onOpenProject }: BillingPageProps) {
  const watcher = useWalletWatcher();
  const ledger = useLedger(watcher.balance, watcher.status);
  const [adding, set_adding] = useState(false);
  const [card_dialog, set_card_dialog] = useState(false);
  const [confirm_removal, set_confirm_removal] = useState(false);
  const [removing, set_removing] = useState(false);
  const wallet = watcher.wallet;

  let content;
  if (watcher.status === "loading") {
    content = LOADING;
  } else if (watcher.status === "unavailable" || !wallet) {
    content = (
      <p className="text-sm text-muted-foreground">
        Billing isn't available for this account yet. If you expected to see your agents here, try again in a moment.
      </p>
    );
  } else {
    const remove_card = async () => {
      set_removing(true);
      try {
        await billing_card_remove();
        set_confirm_removal(false);
        send_wallet_changed();
        toast.success("Payment method removed");
      } catch (failure) {
        toast.error(`Couldn't remove the payment method: ${String(failure)}`);
      } finally {
        set_removing(false);
      }
    };
    content = (
      <>
        <p className="text-sm text-muted-foreground">
          Your agents, how you pay for them, and everything that's happened to your balance.
        </p>
        <div className="grid gap-4 md:grid-cols-2">
          <AgentsCard wallet={wallet} onAdd={() => set_adding(true)} />
          <PaymentMethodCard
            card={wallet.card}
            onAdd={() => set_card_dialog(true)}
            onRemove={() => set_confirm_removal(true)}
          />
        </div>
        <p className="text-xs text-muted-foreground">
          Payments are processed by Stripe. Vaxel never sees or stores your card number.
        </p>
        <Activity ledger={ledger} onOpenProject={onOpenProject} />

        <AddAgentsDialog
          open={adding}
          onOpenChange={set_adding}
          publishableKey={wallet.publishableKey ?? null}
          card={wallet.card}
          onPurchased={watcher.refreshAfterPurchase}
        />
        <PaymentMethodDialog
          open={card_dialog}
          onOpenChange={set_card_dialog}
          publishableKey={wallet.publishableKey ?? null}
          onSaved={watcher.refreshAfterCardSaved}
          replacing={wallet.card !== null}
        />
        <ConfirmDialog open={confirm_removal} onOpenChange={(open) => !removing && set_confirm_removal(open)}>
          <ConfirmDialogContent onEscapeKeyDown={(event) => removing && event.preventDefault()}>
            <ConfirmDialogHeader>
              <ConfirmDialogTitle>Remove this payment method?</ConfirmDialogTitle>
              <ConfirmDialogDescription>
                {wallet.card ? `${card_line(wallet.card)} ` : "This card "}
                will be removed from your account. Your agents aren't affected — you'll just need to add a card again the
                next time you buy or top up.
              </ConfirmDialogDescription>
            </ConfirmDialogHeader>
            <ConfirmDialogFooter>
              <ConfirmDialogCancel disabled={removing}>Cancel</ConfirmDialogCancel>
              {/* A plain button: the dialog's own action button would close it on press. */}
              <Button variant="destructive" onClick={remove_card} disabled={removing}>
                {removing && <Spinner />}
                Remove
              </Button>
            </ConfirmDialogFooter>
          </ConfirmDialogContent>
        </ConfirmDialog>
      </>
    );
  }

  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-4">
      <h1 className="text-2xl font-semibold">Billing</h1>
      {content}
    </div>
  );
}

function AgentsCard({ wallet, onAdd }: { wallet: Wallet; onAdd: () => void }) {
  const { balance, agentsRun } = wallet;
  return (
    <Card data-card="agents">
      <CardContent className="flex flex-col gap-3">
        <span className="text-sm font-medium text-muted-foreground">Agents</span>
        <div className="flex items-baseline gap-2">
          <span className="text-4xl font-semibold tabular-nums" data-balance>
            {balance}
          </span>
          <span className="text-muted-foreground">{balance === 1 ? "agent left" : "agents left"}</span>
        </div>
        {balance === 0 ? (
          <p className="text-sm text-destructive">You're out of agents — add more to keep running.</p>
        ) : (
          balance <= 3 && <p className="text-sm text-amber-600">Running low.</p>
        )}
        {typeof agentsRun === "number" && (
          <>
            <div className="grid grid-cols-2 gap-2">
              <StatTile label="Agents run" value={format_count(agentsRun)} />
              <StatTile
                label="Est. time saved"
                value={agentsRun === 0 ? "—" : `~${format_count(agentsRun * HOURS_PER_AGENT)} hrs`}
              />
            </div>
            <p className="text-xs text-muted-foreground">
              Estimated at {HOURS_PER_AGENT} hours of manual work per agent.
            </p>
          </>
        )}
        <Button className="self-start" onClick={onAdd}>
          <PlusIcon />
          Add agents
        </Button>
      </CardContent>
    </Card>
  );
}

function PaymentMethodCard({ card, onAdd, onRemove }: { card: SavedCard | null; onAdd: () => void; onRemove: () => void }) {
  const expiry = card && card_expiry(card);
  return (
    <Card data-card="payment-method">
      <CardContent className="flex flex-col gap-3">
        <span className="text-sm font-medium text-muted-foreground">Payment method</span>
        {card ? (
          <>
            <div className="flex items-center gap-3">
              <CreditCardIcon className="size-6 text-muted-foreground" />
              <div className="flex flex-col">
                <span className="font-medium" data-card-line>
                  {card_line(card)}
                </span>
                {expiry ? (
                  card_expired(card.expMonth, card.expYear) ? (
                    <span className="text-sm text-destructive">Expired {expiry}</span>
                  ) : (
                    <span className="text-sm text-muted-foreground">Expires {expiry}</span>
                  )
                ) : (
                  <span className="text-sm text-muted-foreground">No expiry on file</span>
                )}
              </div>
            </div>
            <div className="flex gap-2">
              <Button variant="outline" size="sm" onClick={onAdd}>
                Update
              </Button>
              <Button variant="outline" size="sm" onClick={onRemove}>
                Remove
              </Button>
            </div>
          </>
        ) : (
          <>
            <span className="font-medium">No payment method on file</span>
            <p className="text-sm text-muted-foreground">Add a card to top up in one click when you run low mid-run.</p>
            <Button variant="outline" className="self-start" onClick={onAdd}>
              <PlusIcon />
              Add payment method
            </Button>
          </>
        )}
      </CardContent>
    </Card>
  );
}

function Activity({ ledger, onOpenProject }: { ledger: Ledger; onOpenProject: (uuid: string) => void }) {
  const [receipt_id, set_receipt_id] = useState<string | null>(null);
  const { entries, error, filter } = ledger;

  const open_receipt = async (id: string) => {
    set_receipt_id(id);
    try {
      const link = await billing_receipt(id);
      await open_external(link.url);
    } catch (failure) {
      toast.error(`Couldn't open the receipt: ${String(failure)}`);
    } finally {
      // Another row's receipt may have started meanwhile: clear only this row's mark.
      set_receipt_id((busy) => (busy === id ? null : busy));
    }
  };

  let rows;
  if (entries === null) {
    rows = [0, 1, 2, 3].map((i) => (
      <tr key={i} data-placeholder className="border-b">
        <td colSpan={6} className="py-3">
          <div className="h-4 animate-pulse rounded bg-muted" />
        </td>
      </tr>
    ));
  } else if (entries.length === 0) {
    const text = error
      ? `Couldn't load your activity: ${error}`
      : FILTERS.find((f) => f.value === filter)!.empty;
    rows = (
      <tr>
        <td colSpan={6} className="py-6 text-center text-sm text-muted-foreground">
          {text}
        </td>
      </tr>
    );
  } else {
    rows = entries.map((entry) => (
      <LedgerRow
        key={entry.id}
        entry={entry}
        receiptBusy={receipt_id === entry.id}
        onReceipt={() => open_receipt(entry.id)}
        onOpenProject={onOpenProject}
      />
    ));
  }

  return (
    <section className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h2 className="text-lg font-semibold">Activity</h2>
        <Tabs value={filter} onValueChange={(value) => ledger.setFilter(value as LedgerFilter)}>
          <TabsList>
            {FILTERS.map(({ value, label }) => (
              <TabsTrigger key={value} value={value}>
                {label}
              </TabsTrigger>
            ))}
          </TabsList>
        </Tabs>
      </div>
      <table aria-label="Billing activity" className="w-full text-sm">
        <thead>
          <tr className="border-b text-left text-xs text-muted-foreground">
            <th className="py-2 pr-3 font-medium">Date</th>
            <th className="py-2 pr-3 font-medium">Description</th>
            <th className="py-2 pr-3 text-right font-medium">Agents</th>
            <th className="py-2 pr-3 text-right font-medium">Amount</th>
            <th className="py-2 pr-3 text-right font-medium">Balance</th>
            <th className="py-2">
              <span className="sr-only">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>{rows}</tbody>
      </table>
      {ledger.nextCursor !== null && (
        <Button variant="outline" className="self-center" onClick={ledger.loadMore} disabled={ledger.loadingMore}>
          {ledger.loadingMore && <Spinner />}
          Load more
        </Button>
      )}
    </section>
  );
}

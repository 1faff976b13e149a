import type { OrderSummary } from "./billing_formats";
import { format_money } from "./billing_formats";

export function OrderSummaryCard({ title, detail, totalCents }: OrderSummary) {
  return (
    <div data-slot="order-summary" className="flex items-center justify-between gap-4 rounded-lg border bg-muted/40 px-4 py-3">
      <div className="flex min-w-0 flex-col gap-0.5">
        <span className="font-semibold">{title}</span>
        {detail && <span className="text-sm text-muted-foreground">{detail}</span>}
      </div>
      <div className="flex shrink-0 flex-col items-end">
        <span className="text-xs text-muted-foreground">Total</span>
        <span className="text-lg font-semibold tabular-nums">{format_money(totalCents)}</span>
      </div>
    </div>
  );
}

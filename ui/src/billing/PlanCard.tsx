import type { Plan } from "../native/records";
import { bundle_best_for, bundle_saving_percent, bundle_title, format_money, per_agent_cents } from "./billing_formats";

export interface PlanCardProps {
  plan: Plan;
  payg: Plan | null;
  disabled?: boolean;
  onSelect: () => void;
}

/** The choice button of one bundle. */
export function PlanCard({ plan, payg, disabled, onSelect }: PlanCardProps) {
  const best_for = bundle_best_for(plan);
  const saving = bundle_saving_percent(plan, payg);
  return (
    <button
      type="button"
      data-plan={plan.key}
      disabled={disabled}
      onClick={onSelect}
      className="flex w-full items-center justify-between gap-4 rounded-lg border px-4 py-3 text-left hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
    >
      <span className="flex min-w-0 flex-col gap-0.5">
        <span className="font-semibold">{bundle_title(plan)}</span>
        {best_for && <span className="text-sm text-muted-foreground">{best_for}</span>}
        <span className="text-sm text-muted-foreground">
          {plan.includedAgents} agents · {format_money(per_agent_cents(plan))}/agent
        </span>
      </span>
      <span className="flex shrink-0 flex-col items-end gap-0.5">
        <span className="font-semibold tabular-nums">{format_money(plan.priceCents)}</span>
        {saving !== null && <span className="text-xs font-medium text-emerald-600">Save {saving}%</span>}
      </span>
    </button>
  );
}

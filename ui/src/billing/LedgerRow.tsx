// One row of the billing activity table.
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { ExternalLinkIcon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";
import { own_entry } from "../kit/own_entry";
import type { LedgerEntry } from "../native/records";
import { format_entry_date, format_entry_time, format_money } from "./billing_formats";

export interface LedgerRowProps {
  entry: LedgerEntry;
  receiptBusy: boolean;
  onReceipt: () => void;
  onOpenProject: (uuid: string) => void;
}

const TYPE_LABELS: Record<string, string> = {
  usage: "Usage",
  refund: "Refund",
  purchase: "Purchase",
  grant: "Included",
  adjustment: "Adjustment",
  failed_charge: "Payment failed",
};

const spent_on_runs = (entry: LedgerEntry) => entry.type === "usage" || entry.type === "refund";

function entry_title(entry: LedgerEntry): string {
  if (!spent_on_runs(entry)) return entry.description;
  return entry.item ?? entry.report?.name ?? entry.description;
}

function agents_delta(delta: number): string {
  if (delta === 0) return "—";
  return `${delta > 0 ? "+" : "−"}${Math.abs(delta)}`;
}

export function LedgerRow({ entry, receiptBusy, onReceipt, onOpenProject }: LedgerRowProps) {
  const title = entry_title(entry);
  const project = entry.project;
  const show_amount = entry.amountCents !== null && !spent_on_runs(entry);
  let note: string | null = null;
  if (entry.type === "refund") note = "Returned — the run didn't complete";
  else if (entry.type === "usage" && entry.item && entry.report) note = `Comparable in ${entry.report.name}`;

  let action = null;
  if (entry.hasReceipt) {
    action = (
      <Button variant="ghost" size="sm" onClick={onReceipt} disabled={receiptBusy}>
        {receiptBusy ? <Spinner /> : <ExternalLinkIcon />}
        Receipt
      </Button>
    );
  } else if (project) {
    action = (
      <Button variant="ghost" size="sm" onClick={() => onOpenProject(project.uuid)}>
        View
      </Button>
    );
  } else if (spent_on_runs(entry)) {
    action = (
      <span className="text-sm text-muted-foreground" title="The project this ran in was removed">
        Removed
      </span>
    );
  }

  return (
    <tr data-entry={entry.id} className="border-b align-top last:border-0">
      <td className="py-2.5 pr-3 whitespace-nowrap">
        <div>{format_entry_date(entry.createdAt)}</div>
        <div className="text-xs text-muted-foreground">{format_entry_time(entry.createdAt)}</div>
      </td>
      {/* The description takes the room left and shortens its texts, so the table fits the window. */}
      <td className="w-full max-w-0 py-2.5 pr-3">
        <div className="flex items-center gap-2">
          <span className="truncate" title={title}>
            {title}
          </span>
          <Badge variant="secondary">{own_entry(TYPE_LABELS, entry.type) ?? entry.type}</Badge>
        </div>
        {note && <div className="text-xs text-muted-foreground">{note}</div>}
        {project && (
          <Button
            variant="link"
            size="xs"
            className="h-auto max-w-full px-0"
            title={`Open ${project.name}`}
            onClick={() => onOpenProject(project.uuid)}
          >
            <span className="truncate">{project.name}</span>
          </Button>
        )}
      </td>
      <td
        className={merge_classes(
          "py-2.5 pr-3 text-right tabular-nums",
          entry.deltaAgents > 0 && "text-emerald-600",
          entry.deltaAgents === 0 && "text-muted-foreground",
        )}
      >
        {agents_delta(entry.deltaAgents)}
      </td>
      <td className="py-2.5 pr-3 text-right tabular-nums">{show_amount ? format_money(entry.amountCents!) : "—"}</td>
      <td className="py-2.5 pr-3 text-right tabular-nums">{entry.balanceAfter}</td>
      <td className="py-2.5 text-right">{action}</td>
    </tr>
  );
}

export function StatTile({ label, value }: { label: string; value: string }) {
  return (
    <div data-slot="stat-tile" className="flex flex-col gap-0.5 rounded-lg bg-muted/50 px-3 py-2">
      <span className="text-xs text-muted-foreground">{label}</span>
      <span className="text-lg font-semibold tabular-nums">{value}</span>
    </div>
  );
}

// The Daily Brief's desks, as the rail and the brief's heading name them.

export type BriefCategory = readonly [key: string, label: string];

/** The Daily Brief categories: key → label from items having both, sorted by label. */
export function brief_categories_of(
  items: readonly { category?: string | null; categoryLabel?: string | null }[],
): BriefCategory[] {
  const labels = new Map<string, string>();
  for (const item of items) {
    if (item.category != null && item.categoryLabel != null) labels.set(item.category, item.categoryLabel);
  }
  return [...labels.entries()].sort((a, b) => a[1].localeCompare(b[1]));
}

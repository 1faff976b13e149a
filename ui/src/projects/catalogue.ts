// The research catalogue's rules: its two groups, prices, how a product
// stands on the project, its stages, and the filter.
import { normalize_stages } from "../native/command_bindings";
import type { CatalogueProduct, CatalogueStage } from "../native/records";
import { own_entry } from "../kit/own_entry";

export interface CatalogueGroup {
  type: string;
  label: string;
  note: string;
  empty: string;
}

export const CATALOGUE_GROUPS: readonly CatalogueGroup[] = [
  {
    type: "research",
    label: "Researchers",
    note: "One question, one subject, one fixed price. Each returns a sourced report on a single dimension of a business or a market.",
    empty: "No research products in the catalogue.",
  },
  {
    type: "analyst",
    label: "Analysts",
    note: "Compares a subject against a set — competitors, comparables, holdings. You approve the set part-way through, and each member adds a research charge, so the price shown is a floor rather than a quote.",
    empty: "No analyst products in the catalogue.",
  },
];

/** $1500 for 150000 cents, $12.50 for 1250, "—" when there is no price. */
export function format_catalogue_price(cents: number | null | undefined): string {
  if (cents === null || cents === undefined) return "—";
  return cents % 100 === 0 ? `$${cents / 100}` : `$${(cents / 100).toFixed(2)}`;
}

const STATUS_LABELS: Record<string, string> = {
  completed: "Already run",
  running: "Running now",
  failed: "On this project — failed",
};

/** The badge of a product already on the project; null when it is not. */
export function project_status_label(status: string | null | undefined): string | null {
  if (!status) return null;
  return own_entry(STATUS_LABELS, status) ?? "On this project";
}

export function product_stages(product: CatalogueProduct): CatalogueStage[] {
  return normalize_stages(product.stages ?? []) as CatalogueStage[];
}

/** A stage named after its product shows only what follows the product's name, unless nothing would be left. */
export function stage_display_name(stage: string, productName: string): string {
  if (!stage.startsWith(productName)) return stage;
  const rest = stage.slice(productName.length).trim();
  return rest === "" ? stage : rest;
}

/** Whether the product shows under the filter: its name, description or a stage's name holds the text. */
export function matches_filter(product: CatalogueProduct, filter: string): boolean {
  const needle = filter.trim().toLowerCase();
  if (needle === "") return true;
  const texts = [product.name, product.description, ...product_stages(product).map((stage) => stage.name)];
  return texts.some((text) => typeof text === "string" && text.toLowerCase().includes(needle));
}

export const is_orderable = (product: CatalogueProduct) => product.orderable === true;

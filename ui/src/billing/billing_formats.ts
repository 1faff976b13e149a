// The texts billing shows for money, cards, bundles and ledger times. Each takes
// the locale and time zone it writes for (the user's when not given).
import { own_entry } from "../kit/own_entry";
import type { Plan, SavedCard } from "../native/records";

/** What a checkout shows above its pay button. */
export interface OrderSummary {
  title: string;
  detail: string | null;
  totalCents: number;
}

/** "$" and the amount in the locale's grouping with two fraction digits (not the currency style). */
export function format_money(cents: number, locale?: string): string {
  return "$" + (cents / 100).toLocaleString(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
}

/** A whole number in the locale's digit grouping. */
export function format_count(value: number, locale?: string): string {
  return value.toLocaleString(locale, { maximumFractionDigits: 0 });
}

const BRAND_LABELS: Record<string, string> = {
  visa: "Visa",
  mastercard: "Mastercard",
  amex: "American Express",
  discover: "Discover",
  diners: "Diners Club",
  jcb: "JCB",
  unionpay: "UnionPay",
};

export function card_brand_label(brand: string | null | undefined): string {
  if (!brand) return "Card";
  return own_entry(BRAND_LABELS, brand.toLowerCase()) ?? brand.charAt(0).toUpperCase() + brand.slice(1);
}

export function card_line(card: SavedCard): string {
  return `${card_brand_label(card.brand)} •••• ${card.last4 ?? "····"}`;
}

/** "MM/YY", or null without both month and year. */
export function card_expiry(card: SavedCard): string | null {
  if (card.expMonth == null || card.expYear == null) return null;
  return `${String(card.expMonth).padStart(2, "0")}/${String(card.expYear).slice(-2)}`;
}

/** A card stays valid through the last day of its month: expired from the first of the next (local) month. */
export function card_expired(expMonth: number | null | undefined, expYear: number | null | undefined, now = new Date()) {
  if (expMonth == null || expYear == null) return false;
  return now.getTime() >= new Date(expYear, expMonth, 1).getTime();
}

const BUNDLE_LABELS: Record<string, { title: string; bestFor: string }> = {
  research: { title: "Researcher Bundle", bestFor: "Best for a specific research project" },
  analyst: { title: "Analyst Bundle", bestFor: "Best for comparing multiple companies or topics" },
  professional: { title: "Pro Bundle", bestFor: "Best for heavy use across multiple projects" },
  founding: { title: "Founder Bundle", bestFor: "Best for research teams" },
};

export function bundle_title(plan: Plan): string {
  return own_entry(BUNDLE_LABELS, plan.key)?.title ?? `${plan.name} Bundle`;
}

export function bundle_best_for(plan: Plan): string | null {
  return own_entry(BUNDLE_LABELS, plan.key)?.bestFor ?? null;
}

/** numerator / denominator to the nearest integer, halves up, in integers (floats misround halves). */
function divide_half_up(numerator: number, denominator: number): number {
  return Math.floor((2 * numerator + denominator) / (2 * denominator));
}

export function per_agent_cents(plan: Plan): number {
  return divide_half_up(plan.priceCents, plan.includedAgents);
}

/** The bundle's saving against pay-as-you-go in whole per cent, or null when there is none. */
export function bundle_saving_percent(plan: Plan, payg: Plan | null): number | null {
  if (!payg || payg.priceCents <= 0) return null;
  const list_price = plan.includedAgents * payg.priceCents;
  const percent = divide_half_up(100 * (list_price - plan.priceCents), list_price);
  return percent > 0 ? percent : null;
}

export function bundle_order_summary(plan: Plan, locale?: string): OrderSummary {
  return {
    title: bundle_title(plan),
    detail: `${plan.includedAgents} agents · ${format_money(per_agent_cents(plan), locale)}/agent`,
    totalCents: plan.priceCents,
  };
}

/** "N agent(s)" with the plural "s" unless N is 1. */
export function agents_count(quantity: number): string {
  return `${quantity} agent${quantity === 1 ? "" : "s"}`;
}

/** The summary of a number of agents at a unit price. */
export function agents_order_summary(quantity: number, unitCents: number, totalCents: number, locale?: string): OrderSummary {
  return {
    title: agents_count(quantity),
    detail: `${format_money(unitCents, locale)}/agent × ${quantity}`,
    totalCents,
  };
}

/** A ledger entry's date, such as "Dec 14, 2026". */
export function format_entry_date(iso: string, locale?: string, timeZone?: string): string {
  return new Date(iso).toLocaleDateString(locale, { month: "short", day: "numeric", year: "numeric", timeZone });
}

/** A ledger entry's time: hour and two-digit minute. */
export function format_entry_time(iso: string, locale?: string, timeZone?: string): string {
  return new Date(iso).toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit", timeZone });
}

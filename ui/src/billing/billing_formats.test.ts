import { describe, expect, it } from "vitest";
import type { Plan } from "../native/records";
import {
  bundle_best_for,
  bundle_order_summary,
  bundle_saving_percent,
  bundle_title,
  card_brand_label,
  card_expired,
  card_expiry,
  card_line,
  format_entry_date,
  format_entry_time,
  format_money,
  per_agent_cents,
} from "./billing_formats";

const plan = (key: string, priceCents: number, includedAgents: number, name = "Custom"): Plan => ({
  key,
  kind: "bundle",
  name,
  priceCents,
  includedAgents,
});
const payg = (priceCents: number): Plan => ({ key: "payg", kind: "payg", name: "Pay as you go", priceCents, includedAgents: 1 });

describe("format_money", () => {
  it.each([
    [0, "en-US", "$0.00"],
    [5, "en-US", "$0.05"],
    [12345, "en-US", "$123.45"],
    [123456, "en-US", "$1,234.56"],
    [123456789, "en-US", "$1,234,567.89"],
    [123456, "de-DE", "$1.234,56"],
  ])("%i cents in %s is %s", (cents, locale, text) => {
    expect(format_money(cents, locale)).toBe(text);
  });
});

describe("cards", () => {
  it.each([
    ["VISA", "Visa"],
    ["amex", "American Express"],
    ["diners", "Diners Club"],
    ["cartes_bancaires", "Cartes_bancaires"],
    [null, "Card"],
    ["", "Card"],
    ["constructor", "Constructor"],
    ["__proto__", "__proto__"],
  ])("brand %s reads %s", (brand, label) => {
    expect(card_brand_label(brand)).toBe(label);
  });

  it("writes the card line and its expiry only when both parts are there", () => {
    expect(card_line({ brand: "visa", last4: "4242" })).toBe("Visa •••• 4242");
    expect(card_line({ brand: "visa", last4: null })).toBe("Visa •••• ····");
    expect(card_expiry({ expMonth: 4, expYear: 2027 })).toBe("04/27");
    expect(card_expiry({ expMonth: 4, expYear: null })).toBeNull();
  });

  it.each([
    ["the last minute of its month", 4, 2027, new Date(2027, 3, 30, 23, 59), false],
    ["the first moment of the next month", 4, 2027, new Date(2027, 4, 1, 0, 0), true],
    ["December's last minute", 12, 2026, new Date(2026, 11, 31, 23, 59), false],
    ["December rolling over into January", 12, 2026, new Date(2027, 0, 1, 0, 0), true],
    ["no month", null, 2020, new Date(2027, 0, 1), false],
    ["no year", 1, null, new Date(2027, 0, 1), false],
  ])("a card at %s: expired %s", (_label, month, year, now, expired) => {
    expect(card_expired(month, year, now)).toBe(expired);
  });
});

describe("bundles", () => {
  it.each([
    ["4999 ¢ for 10 agents", plan("x", 4999, 10), payg(700), 29],
    ["595 ¢ for 2 agents: 57.5 % rounds up", plan("x", 595, 2), payg(700), 58],
    ["per agent equal to pay-as-you-go", plan("x", 7000, 10), payg(700), null],
    ["per agent above pay-as-you-go", plan("x", 8000, 10), payg(700), null],
    ["no pay-as-you-go plan", plan("x", 4999, 10), null, null],
    ["a free pay-as-you-go plan", plan("x", 4999, 10), payg(0), null],
  ])("saving of %s", (_label, bundle, rate, percent) => {
    expect(bundle_saving_percent(bundle, rate)).toBe(percent);
  });

  it.each([
    [plan("x", 4999, 10), 500],
    [plan("x", 5, 2), 3],
    [plan("x", 19900, 25), 796],
  ])("per-agent price of %o is %i cents, halves up", (bundle, cents) => {
    expect(per_agent_cents(bundle)).toBe(cents);
  });

  it("titles known keys from the table and others from their name", () => {
    expect([bundle_title(plan("analyst", 1, 1)), bundle_best_for(plan("analyst", 1, 1))]).toEqual([
      "Analyst Bundle",
      "Best for comparing multiple companies or topics",
    ]);
    expect([bundle_title(plan("other", 1, 1, "Team")), bundle_best_for(plan("other", 1, 1))]).toEqual(["Team Bundle", null]);
    expect(bundle_order_summary(plan("research", 4999, 10), "en-US")).toEqual({
      title: "Researcher Bundle",
      detail: "10 agents · $5.00/agent",
      totalCents: 4999,
    });
  });
});

describe("ledger times", () => {
  it("dates an entry in the given time zone", () => {
    const at = "2026-12-15T02:30:00Z";
    expect(format_entry_date(at, "en-US", "America/Los_Angeles")).toBe("Dec 14, 2026");
    expect(format_entry_time(at, "en-US", "America/Los_Angeles")).toBe("6:30 PM");
    expect(format_entry_date(at, "en-US", "UTC")).toBe("Dec 15, 2026");
  });
});

import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import type { LedgerEntry } from "../native/records";
import { LedgerRow } from "./LedgerRow";

const entry = (type: string): LedgerEntry => ({
  id: "e1",
  type,
  createdAt: "2026-03-10T09:07:00Z",
  deltaAgents: 1,
  amountCents: 500,
  balanceAfter: 3,
  description: "Entry",
  item: null,
  report: null,
  project: null,
  hasReceipt: false,
});

function mount(type: string) {
  render(
    <table>
      <tbody>
        <LedgerRow entry={entry(type)} receiptBusy={false} onReceipt={vi.fn()} onOpenProject={vi.fn()} />
      </tbody>
    </table>,
  );
  return screen.getByText("Entry").nextElementSibling?.textContent;
}

describe("ledger row type badge", () => {
  it.each([
    { type: "grant", badge: "Included" },
    { type: "failed_charge", badge: "Payment failed" },
    { type: "bonus", badge: "bonus" },
    { type: "__proto__", badge: "__proto__" },
    { type: "constructor", badge: "constructor" },
    { type: "toString", badge: "toString" },
  ])("an entry of type $type reads $badge", ({ type, badge }) => {
    expect(mount(type)).toBe(badge);
  });
});

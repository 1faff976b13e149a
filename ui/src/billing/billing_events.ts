// Page-internal window events of the wallet (never native events).
//   "billing:overage-needed" a positive whole number of agents short: the rail opens the overage dialog
//   "billing:wallet-changed" no detail: every wallet watcher reads the wallet again
export const OVERAGE_NEEDED_EVENT = "billing:overage-needed";
export const WALLET_CHANGED_EVENT = "billing:wallet-changed";

/** Whether a value can travel as "agents short": a positive whole number. */
export function is_agents_short(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value > 0;
}

/**
 * Asks the rail for the overage dialog. Sends only a positive whole number and
 * says whether it did, so a caller can show its own error otherwise.
 */
export function send_overage_needed(agentsShort: unknown): boolean {
  if (!is_agents_short(agentsShort)) return false;
  window.dispatchEvent(new CustomEvent<number>(OVERAGE_NEEDED_EVENT, { detail: agentsShort }));
  return true;
}

/** Hears overage requests; a detail that is not a positive whole number is ignored. */
export function listen_overage_needed(handler: (agentsShort: number) => void): () => void {
  const on_event = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (is_agents_short(detail)) handler(detail);
  };
  window.addEventListener(OVERAGE_NEEDED_EVENT, on_event);
  return () => window.removeEventListener(OVERAGE_NEEDED_EVENT, on_event);
}

export function send_wallet_changed(): void {
  window.dispatchEvent(new Event(WALLET_CHANGED_EVENT));
}

export function listen_wallet_changed(handler: () => void): () => void {
  window.addEventListener(WALLET_CHANGED_EVENT, handler);
  return () => window.removeEventListener(WALLET_CHANGED_EVENT, handler);
}

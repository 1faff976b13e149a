import { createContext, useContext, useRef, type ReactNode } from "react";
import { Dialog } from "../kit/Dialog";

const ChargeInFlight = createContext<{ current: boolean } | null>(null);

/** True while a charge is in flight: the charge dialog's mark, or the caller's own outside one. */
export function use_charge_in_flight() {
  const own = useRef(false);
  return useContext(ChargeInFlight) ?? own;
}

/**
 * A dialog that takes payments. It stays open while a charge is in flight:
 * the charge's answer may still ask for the card's confirmation.
 */
export function ChargeDialog({ open, onOpenChange, children }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  children: ReactNode;
}) {
  const charging = useRef(false);
  return (
    <Dialog open={open} onOpenChange={(next) => (next || !charging.current) && onOpenChange(next)}>
      <ChargeInFlight.Provider value={charging}>{children}</ChargeInFlight.Provider>
    </Dialog>
  );
}

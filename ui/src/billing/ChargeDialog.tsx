import type { ReactNode } from "react";
import { Dialog } from "../kit/Dialog";
import { use_busy, type Busy } from "../kit/use_busy";

/**
 * A dialog that takes payments, its body mounted only while open and given
 * the mark of a charge in flight. It stays open while a charge is in flight:
 * the charge's answer may still ask for the card's confirmation.
 */
export function ChargeDialog({ open, onOpenChange, children }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  children: (charge: Busy) => ReactNode;
}) {
  const charge = use_busy();
  return (
    <Dialog open={open} onOpenChange={(next) => (next || !charge.busy()) && onOpenChange(next)}>
      {open && children(charge)}
    </Dialog>
  );
}

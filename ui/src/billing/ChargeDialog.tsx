import { useRef, type ReactNode } from "react";
import { Dialog } from "../kit/Dialog";

/** Set while a charge is in flight; a second charge waits for it. */
export type ChargeMark = { current: boolean };

/**
 * A dialog that takes payments, its body mounted only while open. It stays
 * open while a charge is in flight: the charge's answer may still ask for the
 * card's confirmation.
 */
export function ChargeDialog({ open, onOpenChange, children }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  children: (charging: ChargeMark) => ReactNode;
}) {
  const charging = useRef(false);
  return (
    <Dialog open={open} onOpenChange={(next) => (next || !charging.current) && onOpenChange(next)}>
      {open && children(charging)}
    </Dialog>
  );
}

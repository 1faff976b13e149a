import type { ReactNode } from "react";
import { DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../kit/Dialog";

/** The body of a billing dialog: its title and description, the error line, then its step; scrolls within the window. */
export function BillingDialogContent({ title, description, error = null, busy, children }: {
  title: string;
  description: string;
  error?: string | null;
  /** A charge in flight: the dialog can't be closed. */
  busy?: boolean;
  children: ReactNode;
}) {
  return (
    <DialogContent className="max-h-[calc(100vh-2rem)] overflow-y-auto" closeDisabled={busy}>
      <DialogHeader>
        <DialogTitle>{title}</DialogTitle>
        <DialogDescription>{description}</DialogDescription>
      </DialogHeader>
      {error && <p className="text-sm text-destructive">{error}</p>}
      {children}
    </DialogContent>
  );
}

export const ORDER_REVIEW = {
  title: "Review your order",
  description: "Nothing is charged until you press the Pay button below.",
};

export const LOADING = <p className="text-sm text-muted-foreground">Loading…</p>;

import type { PaymentMethodDialogProps } from "../frame/mount_points";

export function PaymentMethodDialog(_props: PaymentMethodDialogProps) {
  return null;
}

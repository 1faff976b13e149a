import type { BillingPageProps } from "../frame/mount_points";

export function BillingPage(_props: BillingPageProps) {
  return null;
}

import type { OverageDialogProps } from "../frame/mount_points";

export function OverageDialog(_props: OverageDialogProps) {
  return null;
}

import type { RemoveProjectDialogProps } from "../frame/mount_points";

export function RemoveProjectDialog(_props: RemoveProjectDialogProps) {
  return null;
}

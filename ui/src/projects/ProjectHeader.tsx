import type { ProjectHeaderProps } from "../frame/mount_points";

export function ProjectHeader(_props: ProjectHeaderProps) {
  return null;
}

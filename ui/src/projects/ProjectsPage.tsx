import type { ProjectsPageProps } from "../frame/mount_points";

export function ProjectsPage(_props: ProjectsPageProps) {
  return null;
}

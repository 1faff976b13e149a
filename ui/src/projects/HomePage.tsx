import type { HomePageProps } from "../frame/mount_points";

export function HomePage(_props: HomePageProps) {
  return null;
}

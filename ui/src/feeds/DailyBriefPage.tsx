import type { DailyBriefPageProps } from "../frame/mount_points";

export function DailyBriefPage(_props: DailyBriefPageProps) {
  return null;
}

import { useMemo, useSyncExternalStore } from "react";
import { running_uploads, subscribe_uploads, type RunningUpload } from "./upload_tracker";

/** The uploads into one project that are running now, oldest first. */
export function use_running_uploads(projectUuid: string): RunningUpload[] {
  const all = useSyncExternalStore(subscribe_uploads, running_uploads);
  return useMemo(() => all.filter((u) => u.projectUuid === projectUuid), [all, projectUuid]);
}

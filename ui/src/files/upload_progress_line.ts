import type { UploadProgress } from "../native/records";

const VERBS = new Map([
  ["uploading", "Uploading"],
  ["reading", "Reading"],
]);

/** "Uploading report.pdf (2/3)": what an upload is doing, the count only for several files. */
export function upload_progress_line(progress: Pick<UploadProgress, "phase" | "name" | "index" | "total">): string {
  const verb = VERBS.get(progress.phase) ?? "Saving";
  const count = progress.total > 1 ? ` (${progress.index + 1}/${progress.total})` : "";
  return `${verb} ${progress.name}${count}`;
}

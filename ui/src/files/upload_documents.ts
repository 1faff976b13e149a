// The file picker followed by the upload, shared by the uploads panel and the
// project chat's attach action.
import { documents_upload, UPLOAD_EXTENSIONS, UPLOAD_FILTER_NAME } from "../native/command_bindings";
import { open_file_dialog } from "../native/plugins";
import type { UploadFailure } from "../native/records";
import { begin_upload, end_upload } from "./upload_tracker";

export type UploadOutcome = { cancelled: true } | { cancelled: false; uploaded: number; failures: UploadFailure[] };

function as_paths(picked: string | string[] | null): string[] {
  if (Array.isArray(picked)) return picked;
  return picked ? [picked] : [];
}

function list_of<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Lets the user pick files and uploads them to the project; a cancelled picker uploads nothing. */
export async function pick_and_upload_documents(projectUuid: string): Promise<UploadOutcome> {
  const paths = as_paths(
    await open_file_dialog({ multiple: true, filters: [{ name: UPLOAD_FILTER_NAME, extensions: [...UPLOAD_EXTENSIONS] }] }),
  );
  if (paths.length === 0) return { cancelled: true };
  const id = await begin_upload(projectUuid, paths);
  try {
    const reply = (await documents_upload(projectUuid, paths)) as { uploaded?: unknown; failures?: unknown } | null;
    return {
      cancelled: false,
      uploaded: list_of(reply?.uploaded).length,
      failures: (reply?.failures as UploadFailure[] | undefined) ?? [],
    };
  } finally {
    end_upload(id);
  }
}

/** The files of an upload that failed, one "<name>: <error>" line each. */
export function upload_failure_lines(failures: readonly UploadFailure[]): string {
  return failures.map((f) => `${f.name}: ${f.error}`).join("\n");
}

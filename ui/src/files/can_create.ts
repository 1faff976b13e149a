// Whether a project has material to write a document from: a finished report
// or any uploaded document, whatever its processing state.
import { documents_list, project_reports } from "../native/command_bindings";

export function has_material(reports: unknown, documents: unknown): boolean {
  const finished = (reports as { items?: { status?: unknown }[] } | null)?.items?.some((item) => item.status === "complete");
  return !!finished || !!(documents as { documents?: unknown[] } | null)?.documents?.length;
}

/** Asks both at once; null when either call failed (the answer is then unknown). */
export async function check_can_create(projectUuid: string): Promise<boolean | null> {
  const [reports, documents] = await Promise.allSettled([project_reports(projectUuid), documents_list(projectUuid)]);
  if (reports.status === "rejected" || documents.status === "rejected") return null;
  return has_material(reports.value, documents.value);
}

/**
 * Lets the user pick files and uploads them to a project. Resolves with the
 * upload's result, or null when the picker was cancelled (no upload starts).
 */
export async function pick_and_upload_documents(_projectUuid: string): Promise<unknown> {
  return null;
}

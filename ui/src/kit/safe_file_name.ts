// Characters no download name may hold on the desktop file systems we save to.
const FORBIDDEN_RUN = /[\\/:*?"<>|]+/g;

/** A download name: each run of forbidden characters becomes one space; an empty name becomes "Document". */
export function safe_file_name(name: string, extension: string): string {
  const cleaned = name.replace(FORBIDDEN_RUN, " ").trim();
  return `${cleaned === "" ? "Document" : cleaned}.${extension}`;
}

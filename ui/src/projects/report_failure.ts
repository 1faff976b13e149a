// What a failed `project_report` call says about the report. The error text is
// the request helper's "<path> returned <status>: <JSON>"; only the status and
// the service's error code decide, never a word elsewhere in the text (a token
// refresh or keychain failure can mention 404 or NOT_FOUND too).

export type ReportFailure = "missing" | "gone" | "other";

const RETURNED = "/v1/projects/report returned ";

function service_error_code(rest: string): unknown {
  const colon = rest.indexOf(": ");
  if (colon < 0) return undefined;
  try {
    const body: unknown = JSON.parse(rest.slice(colon + 2));
    return typeof body === "object" && body !== null ? (body as { error?: unknown }).error : undefined;
  } catch {
    return undefined;
  }
}

export function classify_report_failure(text: string): ReportFailure {
  if (!text.startsWith(RETURNED)) return "other";
  const rest = text.slice(RETURNED.length);
  if (rest.startsWith("404 ") || service_error_code(rest) === "NOT_FOUND") return "missing";
  if (rest.startsWith("410 ")) return "gone";
  return "other";
}

/** The headline a reader shows for a failed load. */
export function report_failure_title(text: string): string {
  return classify_report_failure(text) === "other"
    ? "That report could not be loaded."
    : "This report is no longer available. It may have been deleted or replaced by a newer run.";
}

// How a failed command reads on screen.

/** A rejection's text as the error line shows it. */
export function error_text(error: unknown): string {
  return String(error);
}

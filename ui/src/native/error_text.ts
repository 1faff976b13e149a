// How a failed command reads on screen.

/** A rejection's text as the error line shows it. */
export function error_text(error: unknown): string {
  return String(error);
}

/** The error line for an answer that lacks what the screen asked for. */
export const UNREADABLE_REPLY = "The service’s answer could not be read.";

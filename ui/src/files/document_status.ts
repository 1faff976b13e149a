// The document statuses that the screens tell apart.

/** Statuses under which a document is still being scoped, not yet written. */
export const UNWRITTEN_STATUSES: ReadonlySet<string> = new Set(["draft", "briefing"]);

export const is_written = (status: string) => !UNWRITTEN_STATUSES.has(status);
export const can_write_again = (status: string) => status === "failed" || status === "partial";

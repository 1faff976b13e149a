// The documents being written right now, for the whole page. The documents
// panel and the document view both start writes here, so one document is never
// written by two streams at once, and both hear when any write ends.
import { artifact_generate } from "../native/command_bindings";

export interface WriteEnded {
  projectUuid: string;
  cuid: string;
}

const writing = new Set<string>();
const listeners = new Set<(ended: WriteEnded) => void>();

export function is_writing(cuid: string): boolean {
  return writing.has(cuid);
}

/**
 * Starts writing a document unless it is being written already (then returns
 * false and starts nothing). `on_failure` hears the write's error before the
 * end is announced, so a reload that follows the end comes after it.
 */
export function start_writing(projectUuid: string, cuid: string, on_failure: (error: unknown) => void): boolean {
  if (writing.has(cuid)) return false;
  writing.add(cuid);
  artifact_generate(projectUuid, cuid)
    .then(
      () => undefined,
      (error: unknown) => on_failure(error),
    )
    .finally(() => {
      writing.delete(cuid);
      for (const listener of Array.from(listeners)) listener({ projectUuid, cuid });
    });
  return true;
}

/** Hears the end of every write, whoever started it. */
export function listen_write_ended(listener: (ended: WriteEnded) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

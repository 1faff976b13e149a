// The one-line state of a document in the documents panel, and the Markdown
// file the panel saves.
import type { ArtifactSummary } from "../native/records";
import { own_entry } from "../kit/own_entry";
import { format_note_time } from "./note_time";

const FIXED_LINES: Record<string, string> = {
  draft: "Being scoped — a few questions to answer",
  briefing: "Ready to write",
};

/** `writingKey` is the section last reported as being written, if any. */
export function row_state_line(doc: ArtifactSummary, writingKey: string | undefined): string {
  if (doc.status === "generating") {
    return writingKey === undefined ? "Writing…" : `Writing ${writingKey.replaceAll("-", " ")}…`;
  }
  const fixed = own_entry(FIXED_LINES, doc.status);
  if (fixed !== undefined) return fixed;
  if (doc.status === "failed") return doc.failureReason || "Failed";
  const written = doc.status === "partial" ? "Written, with gaps" : "Written";
  const time = format_note_time(doc.generatedAt);
  return time ? `${written} · ${time}` : written;
}

/** The text of a "Download MD" file. */
export function markdown_file_text(title: string, markdown: string | null | undefined): string {
  const body = (markdown ?? "").trim();
  return `# ${title}\n\n${body === "" ? "_Nothing has been written yet._" : body}`;
}

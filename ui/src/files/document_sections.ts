// What the written document shows for each section.
import type { ArtifactSection } from "../native/records";

export type SectionBody =
  | { kind: "failed"; message: string }
  | { kind: "text"; markdown: string }
  | { kind: "waiting" };

/** Stored text wins over the stream, even when it is empty. */
export function section_body(section: ArtifactSection, streamed: string | undefined): SectionBody {
  if (section.status === "failed") {
    return { kind: "failed", message: section.errorMessage || "This section could not be written." };
  }
  const text = typeof section.markdown === "string" ? section.markdown : streamed;
  return text ? { kind: "text", markdown: text } : { kind: "waiting" };
}

export function gap_note_text(section: ArtifactSection): string | null {
  if (section.status !== "thin" || !section.gapNote) return null;
  return section.gapNote === "coverage_none"
    ? "The material found for this section was not really about it. More research would help."
    : "The project holds little material on this section.";
}

/** One chip per distinct citation title, in order of first appearance. */
export function citation_titles(section: ArtifactSection, show: boolean): string[] {
  if (!show || !section.citations) return [];
  const titles = section.citations.map((c) => c.title).filter((t): t is string => typeof t === "string" && t !== "");
  return Array.from(new Set(titles));
}

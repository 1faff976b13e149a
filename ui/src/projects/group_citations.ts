import type { ChatCitation } from "../native/records";

/** The passages an answer cites from one source. */
export interface SourceGroup {
  documentCuid: string | null;
  title: string;
  passages: string[];
}

/**
 * Groups citations by source: an uploaded document by its cuid, anything else
 * by its title. Groups keep the order of first appearance; a passage cited
 * twice is listed once, and a citation without its passage adds none.
 */
export function group_citations(citations: readonly ChatCitation[]): SourceGroup[] {
  const groups = new Map<string, SourceGroup>();
  for (const citation of citations) {
    const key = citation.documentCuid ? citation.documentCuid : `title:${citation.title}`;
    let group = groups.get(key);
    if (!group) {
      group = { documentCuid: citation.documentCuid || null, title: citation.title, passages: [] };
      groups.set(key, group);
    }
    const passage = citation.citedText;
    if (typeof passage === "string" && !group.passages.includes(passage)) group.passages.push(passage);
  }
  return [...groups.values()];
}

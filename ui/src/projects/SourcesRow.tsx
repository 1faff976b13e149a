import { useMemo } from "react";
import type { ChatCitation } from "../native/records";
import { group_citations } from "./group_citations";
import { SourceChip } from "./SourceChip";

export interface SourcesRowProps {
  citations: readonly ChatCitation[];
  onOpenDocument: (documentCuid: string) => void;
}

export function SourcesRow({ citations, onOpenDocument }: SourcesRowProps) {
  const groups = useMemo(() => group_citations(citations), [citations]);
  if (groups.length === 0) return null;
  return (
    <div data-slot="sources-row" className="flex flex-wrap items-center gap-1.5">
      <span className="text-xs font-medium text-muted-foreground">Sources</span>
      {groups.map((group) => (
        <SourceChip key={group.documentCuid ?? `title:${group.title}`} group={group} onOpenDocument={onOpenDocument} />
      ))}
    </div>
  );
}

import { useMemo } from "react";
import { render_markdown } from "../markdown/render_markdown";
import { Button } from "../kit/Button";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/Popover";
import { QuoteIcon } from "../kit/icons";
import type { SourceGroup } from "./group_citations";

const passages_text = (n: number) => `${n} ${n === 1 ? "passage" : "passages"}`;

export interface SourceChipProps {
  group: SourceGroup;
  onOpenDocument: (documentCuid: string) => void;
}

/** One cited source; pressing it shows the passages cited from it. */
export function SourceChip({ group, onOpenDocument }: SourceChipProps) {
  const count = group.passages.length;
  const passages_html = useMemo(() => group.passages.map((p) => render_markdown(p)), [group.passages]);
  const documentCuid = group.documentCuid;
  return (
    <Popover>
      <PopoverTrigger asChild>
        <button
          type="button"
          data-slot="source-chip"
          title={`${passages_text(count)} from ${group.title}`}
          className="inline-flex max-w-56 items-center gap-1.5 rounded-full border bg-muted/50 px-2.5 py-0.5 text-xs text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground"
        >
          <QuoteIcon className="size-3 shrink-0" aria-hidden="true" />
          <span className="truncate">{group.title}</span>
          {count > 1 && <span className="shrink-0 font-medium tabular-nums">{count}</span>}
        </button>
      </PopoverTrigger>
      <PopoverContent align="start" className="flex w-96 max-w-[90vw] flex-col gap-3">
        <div className="flex flex-col gap-0.5">
          <div className="text-sm font-medium">{group.title}</div>
          <div className="text-xs text-muted-foreground">{passages_text(count)}</div>
        </div>
        <div className="flex max-h-72 flex-col gap-3 overflow-y-auto text-sm">
          {passages_html.map((html, i) => (
            <div key={i} className="md md-tight border-l-2 pl-3" dangerouslySetInnerHTML={{ __html: html }} />
          ))}
        </div>
        {documentCuid && (
          <Button variant="outline" size="sm" className="self-start" onClick={() => onOpenDocument(documentCuid)}>
            Open the full summary
          </Button>
        )}
      </PopoverContent>
    </Popover>
  );
}

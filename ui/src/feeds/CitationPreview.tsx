import { useEffect, useRef, useState, type MouseEvent } from "react";
import { NoteCapture } from "../files/NoteCapture";
import { Button } from "../kit/Button";
import { ExternalLinkIcon, TableIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { Popover, PopoverAnchor, PopoverContent } from "../kit/Popover";
import { link_preview, open_external } from "../native/command_bindings";
import type { LinkPreview } from "../native/records";
import { citation_host, is_database_citation, type SelectedCitation } from "./citation_rules";

export interface NotableDescription {
  source: string;
  label: string;
  projectUuid: string;
}

export interface CitationPreviewProps {
  html: string;
  datafeedLabel?: string | null;
  onOpenDatafeed?: () => void;
  notable?: NotableDescription;
  className?: string;
}

interface PreviewState {
  selected: SelectedCitation | null;
  preview: LinkPreview | null;
  loading: boolean;
}

const CLOSED: PreviewState = { selected: null, preview: null, loading: false };

/**
 * An article of rendered research whose numbered citations open a popover
 * with the cited page's title and description and a way to open it in the
 * browser.
 */
export function CitationPreview({ html, datafeedLabel, onOpenDatafeed, notable, className }: CitationPreviewProps) {
  const article = useRef<HTMLElement>(null);
  const [state, setState] = useState<PreviewState>(CLOSED);
  const { selected } = state;
  const database = selected !== null && is_database_citation(selected.label, datafeedLabel);
  const fetchable_citation = (c: SelectedCitation) => !is_database_citation(c.label, datafeedLabel) && c.url !== "";
  const fetchable = selected !== null && fetchable_citation(selected);

  // Each selection starts with no preview; a reply for an earlier selection
  // (or after the article has gone) is dropped.
  useEffect(() => {
    if (!selected || !fetchable) return;
    let current = true;
    setState((s) => ({ ...s, preview: null, loading: true }));
    link_preview(selected.url)
      .then((preview) => current && setState((s) => ({ ...s, preview })))
      .catch(() => {})
      .finally(() => current && setState((s) => ({ ...s, loading: false })));
    return () => {
      current = false;
    };
  }, [selected, fetchable]);

  const unmark = () => {
    for (const link of article.current?.querySelectorAll("a[data-citation]") ?? []) link.removeAttribute("data-open");
  };

  const close = () => {
    unmark();
    setState(CLOSED);
  };

  const on_click = (event: MouseEvent<HTMLElement>) => {
    const target = event.target;
    const link = target instanceof Element ? target.closest("a[data-citation]") : null;
    if (!link || !article.current?.contains(link)) return;
    event.preventDefault();
    unmark();
    link.setAttribute("data-open", "");
    const citation: SelectedCitation = {
      // As written: `.href` would resolve a relative target against the page.
      url: link.getAttribute("href") ?? "",
      index: link.getAttribute("data-index") ?? "",
      label: link.getAttribute("data-label") ?? "",
      rect: link.getBoundingClientRect(),
    };
    // Loading from the first frame: never a flash of the failure text.
    setState({ selected: citation, preview: null, loading: fetchable_citation(citation) });
  };

  const open_in_browser = () => {
    if (selected?.url) open_external(selected.url).catch(() => {});
    close();
  };

  // A press on another citation of this article moves the selection rather
  // than closing the popover first.
  const keep_open_for_citations = (event: { target: EventTarget | null; preventDefault: () => void }) => {
    const target = event.target;
    if (target instanceof Element && article.current?.contains(target.closest("a[data-citation]"))) event.preventDefault();
  };

  const show_record = () => {
    onOpenDatafeed?.();
    close();
  };

  const body = (
    <article
      ref={article}
      data-slot="citation-article"
      className={className}
      onClick={on_click}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );

  return (
    <>
      {notable ? (
        <NoteCapture source={notable.source} label={notable.label} projectUuid={notable.projectUuid}>
          {body}
        </NoteCapture>
      ) : (
        body
      )}
      <Popover open={selected !== null} onOpenChange={(open) => !open && close()}>
        {selected && (
          <PopoverAnchor asChild>
            <div
              aria-hidden="true"
              className="pointer-events-none invisible fixed"
              style={{
                left: selected.rect.left,
                top: selected.rect.top,
                width: selected.rect.width,
                height: selected.rect.height,
              }}
            />
          </PopoverAnchor>
        )}
        <PopoverContent
          align="start"
          onInteractOutside={keep_open_for_citations}
          data-slot="citation-preview"
          className="flex w-[min(26rem,calc(100vw-4rem))] flex-col gap-3 text-sm"
        >
          {selected &&
            (database ? (
              <DatabaseCitation onShowRecord={onOpenDatafeed ? show_record : undefined} />
            ) : (
              <PageCitation
                selected={selected}
                preview={state.preview}
                loading={state.loading}
                onOpenInBrowser={open_in_browser}
              />
            ))}
        </PopoverContent>
      </Popover>
    </>
  );
}

function DatabaseCitation({ onShowRecord }: { onShowRecord?: () => void }) {
  return (
    <>
      <p className="font-medium">Company database record</p>
      <p className="text-muted-foreground">
        A third-party company database, not a public page. The values it supplied for this company are shown in
        full under Research.
      </p>
      {onShowRecord && (
        <Button variant="outline" size="sm" className="self-start" onClick={onShowRecord}>
          <TableIcon aria-hidden="true" />
          Show the entity record
        </Button>
      )}
    </>
  );
}

interface PageCitationProps {
  selected: SelectedCitation;
  preview: LinkPreview | null;
  loading: boolean;
  onOpenInBrowser: () => void;
}

function PageCitation({ selected, preview, loading, onOpenInBrowser }: PageCitationProps) {
  return (
    <>
      <div className="flex items-start gap-2">
        <span className="rounded bg-muted px-1.5 text-xs font-medium tabular-nums">{selected.index}</span>
        <div className="min-w-0 flex-1">
          <p className="truncate font-medium" title={selected.label}>
            {selected.label}
          </p>
          <p className="truncate text-xs text-muted-foreground" data-slot="citation-host">
            {citation_host(selected.url)}
          </p>
        </div>
      </div>
      <PreviewBody label={selected.label} preview={preview} loading={loading} />
      <Button variant="outline" size="sm" className="self-start" onClick={onOpenInBrowser}>
        <ExternalLinkIcon aria-hidden="true" />
        Open in browser
      </Button>
    </>
  );
}

function PreviewBody({ label, preview, loading }: { label: string; preview: LinkPreview | null; loading: boolean }) {
  if (loading) {
    return (
      <p className="flex items-center gap-2 text-muted-foreground">
        <Spinner />
        Reading the page…
      </p>
    );
  }
  if (preview?.description || preview?.title) {
    const title = preview.title && preview.title !== label ? preview.title : null;
    if (!title && !preview.description) return null;
    return (
      <div className="flex flex-col gap-1">
        {title && <p className="font-medium">{title}</p>}
        {preview.description && <p className="text-muted-foreground">{preview.description}</p>}
      </div>
    );
  }
  return <p className="text-muted-foreground">{preview?.note || "No preview available for this page."}</p>;
}

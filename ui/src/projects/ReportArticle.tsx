import { useMemo } from "react";
import { CitationPreview, type NotableDescription } from "../feeds/CitationPreview";
import { render_markdown } from "../markdown/render_markdown";

/** What every article of one reader shares: the company-data citation and note capture. */
export interface ArticleContext {
  datafeedLabel?: string | null;
  onOpenDatafeed?: () => void;
  notable: NotableDescription;
}

export const has_text = (text: unknown): text is string => typeof text === "string" && text.trim() !== "";

interface ReportArticleProps {
  text: unknown;
  context: ArticleContext;
  /** The muted line shown when there is no text. */
  empty?: string;
}

/** A research text rendered once per distinct text, with previewable citations. */
export function ReportArticle({ text, context, empty }: ReportArticleProps) {
  const source = has_text(text) ? text : null;
  const html = useMemo(() => (source === null ? null : render_markdown(source)), [source]);
  if (html === null) return empty ? <p className="text-sm text-muted-foreground">{empty}</p> : null;
  return (
    <CitationPreview
      html={html}
      datafeedLabel={context.datafeedLabel}
      onOpenDatafeed={context.onOpenDatafeed}
      notable={context.notable}
      className="md"
    />
  );
}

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

/** An article of rendered research whose citations preview the cited page. */
export function CitationPreview({ html, className }: CitationPreviewProps) {
  return <article className={className} dangerouslySetInnerHTML={{ __html: html }} />;
}

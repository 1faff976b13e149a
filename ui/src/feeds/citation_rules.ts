// Pure rules of the citation popover.

export interface SelectedCitation {
  /** The link's target as written, or "" when it has none. */
  url: string;
  index: string;
  label: string;
  /** Where the link sat in the viewport when it was clicked. */
  rect: { left: number; top: number; width: number; height: number };
}

const DATABASE_LABEL = "company database";

/** A citation of the company database rather than of a web page. */
export function is_database_citation(label: string, datafeedLabel: string | null | undefined): boolean {
  const folded = label.toLowerCase();
  return folded === DATABASE_LABEL || (!!datafeedLabel && folded === datafeedLabel.toLowerCase());
}

/** The cited host without one leading "www."; the address itself when it does not parse. */
export function citation_host(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, "");
  } catch {
    return url;
  }
}

// "Copy raw markdown" beside a "Download as…" menu (Word, PDF, Markdown), as a
// row of a list shows them. Clicks and key presses inside the group never
// reach the row, so pressing one of its controls does not open the row.
import { Button } from "./Button";
import { CopyIcon, DownloadIcon } from "./icons";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "./menus";
import { merge_classes } from "./merge_classes";
import { Spinner } from "./Spinner";
import { keep_inside } from "./keep_inside";

export type DownloadFormat = "docx" | "pdf" | "md";

const DOWNLOADS: { format: DownloadFormat; label: string }[] = [
  { format: "docx", label: "Download Word" },
  { format: "pdf", label: "Download PDF" },
  { format: "md", label: "Download MD" },
];

export interface DownloadAsGroupProps {
  /** The copy of this row is in flight: its button spins, both controls are disabled. */
  copying: boolean;
  /** A download of this row is in flight: the menu's button spins, both controls are disabled. */
  downloading: boolean;
  /** Called inside the click, so a clipboard write can start there. */
  onCopy: () => void;
  onDownload: (format: DownloadFormat) => void;
  className?: string;
}


export function DownloadAsGroup({ copying, downloading, onCopy, onDownload, className }: DownloadAsGroupProps) {
  const busy = copying || downloading;
  return (
    <div
      data-slot="download-as-group"
      className={merge_classes("flex items-center gap-0.5", className)}
      onClick={keep_inside}
      onKeyDown={keep_inside}
      onPointerDown={keep_inside}
    >
      <Button
        variant="ghost"
        size="icon-xs"
        aria-label="Copy raw markdown"
        title="Copy raw markdown"
        disabled={busy}
        onClick={onCopy}
      >
        {copying ? <Spinner /> : <CopyIcon />}
      </Button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild disabled={busy}>
          <Button variant="ghost" size="icon-xs" aria-label="Download as…" title="Download as…" disabled={busy}>
            {downloading ? <Spinner /> : <DownloadIcon />}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent>
          {DOWNLOADS.map(({ format, label }) => (
            <DropdownMenuItem key={format} onSelect={() => onDownload(format)}>
              {label}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}

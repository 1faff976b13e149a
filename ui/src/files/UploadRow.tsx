// One uploaded document in the uploads panel.
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { CircleAlertIcon, ClockIcon, DownloadIcon, EllipsisIcon, FileIcon, Trash2Icon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/Popover";
import { merge_classes } from "../kit/merge_classes";
import type { UploadedDocument } from "../native/records";
import { document_phase, shown_name, type DocumentPhase } from "./document_phase";
import { DocumentDetails } from "./DocumentDetails";
import { format_file_size } from "./file_size";
import { RowAction } from "./RowAction";

const BUSY_TITLES: Record<string, string> = {
  indexing: "The summary is ready to read. Still being added to this project's search index.",
  summarizing: "Reading the file and writing its summary.",
  queued: "Waiting for the summarizer.",
};

function PhaseBadge({ doc, phase }: { doc: UploadedDocument; phase: DocumentPhase }) {
  if (phase.key === "ready") return null;
  if (phase.key === "failed") {
    return (
      <Badge variant="outline" className="text-destructive" title={doc.processingError || "Summarization failed"}>
        <CircleAlertIcon aria-hidden="true" />
        Failed
      </Badge>
    );
  }
  return (
    <Badge variant="secondary" title={BUSY_TITLES[phase.key]}>
      {phase.key === "queued" ? <ClockIcon aria-hidden="true" /> : <Spinner className="size-3" />}
      {phase.label}
    </Badge>
  );
}

export interface UploadRowProps {
  doc: UploadedDocument;
  selected: boolean;
  onSelect: () => void;
  onDownload: () => void;
  onRemove: () => void;
}

export function UploadRow({ doc, selected, onSelect, onDownload, onRemove }: UploadRowProps) {
  const phase = document_phase(doc);
  const size = format_file_size(doc.fileSize);
  return (
    <li
      data-slot="upload-row"
      data-phase={phase.key}
      aria-current={selected || undefined}
      title={phase.readable ? doc.name : `${doc.name} — ${phase.label}`}
      onClick={() => phase.readable && onSelect()}
      className={merge_classes(
        "group flex items-center gap-2 rounded-md px-2 py-1.5 text-sm",
        phase.readable ? "cursor-pointer hover:bg-accent/50" : "text-muted-foreground",
        selected && "bg-muted",
      )}
    >
      <FileIcon className="size-4 shrink-0" aria-hidden="true" />
      <button
        type="button"
        data-slot="upload-name"
        disabled={!phase.readable}
        className="min-w-0 flex-1 truncate text-left outline-none focus-visible:underline"
      >
        {shown_name(doc)}
      </button>
      <PhaseBadge doc={doc} phase={phase} />
      <span className="flex items-center opacity-0 group-hover:opacity-100 group-focus-within:opacity-100">
        <RowAction
          label={`Download ${doc.name}`}
          title={size ? `Download original · ${size}` : "Download original"}
          onClick={onDownload}
        >
          <DownloadIcon aria-hidden="true" />
        </RowAction>
        <RowAction label={`Remove ${doc.name}`} title="Remove" onClick={onRemove}>
          <Trash2Icon aria-hidden="true" />
        </RowAction>
        <Popover>
          <PopoverTrigger asChild>
            {/* Its click opens the popover and never selects the row. */}
            <Button
              variant="ghost"
              size="icon-xs"
              aria-label={`Details for ${doc.name}`}
              title="Details"
              onClick={(event) => event.stopPropagation()}
            >
              <EllipsisIcon aria-hidden="true" />
            </Button>
          </PopoverTrigger>
          <PopoverContent align="end" onClick={(event) => event.stopPropagation()}>
            <DocumentDetails doc={doc} phase={phase} />
          </PopoverContent>
        </Popover>
      </span>
    </li>
  );
}

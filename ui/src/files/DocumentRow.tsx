import type { ArtifactSummary } from "../native/records";
import { Button } from "../kit/Button";
import { DownloadAsGroup, type DownloadFormat } from "../kit/DownloadAsGroup";
import { CircleAlertIcon, FileTextIcon, RotateCcwIcon, Trash2Icon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";
import { Spinner } from "../kit/Spinner";
import { BriefPopover } from "./BriefPopover";
import { row_state_line } from "./document_rows";
import { can_write_again, is_written } from "./document_status";
import { keep_inside } from "../kit/keep_inside";

export type RowBusy = "copying" | "downloading";
export type SaveFormat = DownloadFormat;

export interface DocumentRowProps {
  projectUuid: string;
  doc: ArtifactSummary;
  selected: boolean;
  writingKey: string | undefined;
  busy: RowBusy | null;
  onOpen: () => void;
  onCopy: () => void;
  onSave: (format: SaveFormat) => void;
  onWriteAgain: () => void;
  onRemove: () => void;
}

function RowIcon({ status }: { status: string }) {
  if (status === "generating") return <Spinner className="text-muted-foreground" />;
  if (status === "failed") return <CircleAlertIcon className="size-4 text-destructive" aria-hidden="true" />;
  return <FileTextIcon className="size-4 text-muted-foreground" aria-hidden="true" />;
}

export function DocumentRow(props: DocumentRowProps) {
  const { doc, busy } = props;
  return (
    <li
      data-cuid={doc.cuid}
      aria-current={props.selected || undefined}
      onClick={props.onOpen}
      className={merge_classes(
        "flex cursor-pointer items-start gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-accent/50",
        props.selected && "bg-accent",
      )}
    >
      <span className="mt-0.5">
        <RowIcon status={doc.status} />
      </span>
      <span className="flex min-w-0 flex-1 flex-col">
        <button type="button" data-slot="row-title" title={doc.title} className="truncate text-left font-medium outline-none focus-visible:underline">
          {doc.title}
        </button>
        <span data-slot="row-state" className="truncate text-xs text-muted-foreground">
          {row_state_line(doc, props.writingKey)}
        </span>
      </span>
      {/* Clicks here, also from the menus' and popover's portals, never open the row. */}
      <span className="flex shrink-0 items-center gap-0.5" onClick={keep_inside} onKeyDown={keep_inside}>
        {is_written(doc.status) && (
          <DownloadAsGroup
            copying={busy === "copying"}
            downloading={busy === "downloading"}
            onCopy={props.onCopy}
            onDownload={props.onSave}
          />
        )}
        {can_write_again(doc.status) && (
          <Button
            size="icon-xs"
            variant="ghost"
            title="Try the unfinished sections again"
            aria-label="Try the unfinished sections again"
            onClick={props.onWriteAgain}
          >
            <RotateCcwIcon aria-hidden="true" />
          </Button>
        )}
        <Button size="icon-xs" variant="ghost" title="Remove" aria-label="Remove" onClick={props.onRemove}>
          <Trash2Icon aria-hidden="true" />
        </Button>
        <BriefPopover projectUuid={props.projectUuid} document={doc} />
      </span>
    </li>
  );
}

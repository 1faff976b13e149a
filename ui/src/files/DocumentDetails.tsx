// The details popover of an uploaded document.
import { CheckIcon, CircleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import type { UploadedDocument } from "../native/records";
import type { DocumentPhase } from "./document_phase";
import { shown_name } from "./document_phase";
import { format_file_size } from "./file_size";

function status_text(doc: UploadedDocument, phase: DocumentPhase): string {
  switch (phase.key) {
    case "ready":
      return "Indexed — the chat can answer from this document.";
    case "indexing":
      return "Summarized, but not yet in the search index. The chat cannot cite it for another minute or two.";
    case "failed":
      return doc.processingError || "Processing failed, so this document is not searchable.";
    default:
      return "Not processed yet. The chat cannot see this document.";
  }
}

function StatusIcon({ phase }: { phase: DocumentPhase }) {
  if (phase.key === "ready") return <CheckIcon className="size-4 shrink-0" aria-hidden="true" />;
  if (phase.key === "failed") return <CircleAlertIcon className="size-4 shrink-0" aria-hidden="true" />;
  return <Spinner />;
}

function uploaded_at(createdAt: string | null | undefined): string {
  const date = createdAt ? new Date(createdAt) : null;
  if (!date || Number.isNaN(date.getTime())) return "Unknown";
  return date.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
}

/** The part of a media type after its last "/", upper-cased: "application/pdf" gives PDF. */
export function file_type_label(mimeType: string): string {
  return mimeType.slice(mimeType.lastIndexOf("/") + 1).toUpperCase();
}

export function DocumentDetails({ doc, phase }: { doc: UploadedDocument; phase: DocumentPhase }) {
  const rows: [string, string][] = [
    ["Uploaded", uploaded_at(doc.createdAt)],
    ["By", doc.uploadedBy || "Unknown"],
  ];
  if (doc.fileSize) rows.push(["Size", format_file_size(doc.fileSize)]);
  if (doc.mimeType) rows.push(["Type", file_type_label(doc.mimeType)]);
  return (
    <div data-slot="document-details" className="flex flex-col gap-3 text-sm">
      <p className="truncate font-medium" title={doc.name}>
        {shown_name(doc)}
      </p>
      <p className={phase.key === "failed" ? "flex items-start gap-2 text-destructive" : "flex items-start gap-2 text-muted-foreground"}>
        <StatusIcon phase={phase} />
        <span>{status_text(doc, phase)}</span>
      </p>
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-xs">
        {rows.map(([term, value]) => (
          <div key={term} className="contents">
            <dt className="text-muted-foreground">{term}</dt>
            <dd className="truncate" title={value}>
              {value}
            </dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

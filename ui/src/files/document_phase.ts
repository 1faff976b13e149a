// Where an uploaded document is in the service's processing.
import type { UploadedDocument } from "../native/records";

export type DocumentPhaseKey = "failed" | "ready" | "indexing" | "summarizing" | "queued";

export interface DocumentPhase {
  key: DocumentPhaseKey;
  label: string;
  /** Whether the reader can open it. */
  readable: boolean;
  /** Whether the panel keeps polling for it. */
  busy: boolean;
}

type Phased = Pick<UploadedDocument, "status" | "processingStatus" | "indexedAt">;

// The first row whose test holds decides.
const PHASES: [(doc: Phased) => boolean, DocumentPhase][] = [
  [(d) => d.status === "error" || d.processingStatus === "failed", { key: "failed", label: "Failed", readable: false, busy: false }],
  [(d) => d.processingStatus === "completed" && !!d.indexedAt, { key: "ready", label: "Ready", readable: true, busy: false }],
  [(d) => d.processingStatus === "completed", { key: "indexing", label: "Indexing", readable: true, busy: true }],
  [(d) => d.processingStatus === "in_progress", { key: "summarizing", label: "Summarizing", readable: false, busy: true }],
  [() => true, { key: "queued", label: "Queued", readable: false, busy: true }],
];

export function document_phase(doc: Phased): DocumentPhase {
  return PHASES.find(([holds]) => holds(doc))![1];
}

/** The name a document is shown by. */
export function shown_name(doc: Pick<UploadedDocument, "displayName" | "name">): string {
  return doc.displayName || doc.name;
}

import { useCallback, useEffect, useRef, useState } from "react";
import { artifact_get, listen_artifact_progress } from "../native/command_bindings";
import type { Artifact } from "../native/records";
import { use_native_event } from "../native/use_native_event";
import { UNREADABLE_REPLY, error_text } from "../native/error_text";
import { RunDialog } from "../projects/RunDialog";
import { Spinner } from "../kit/Spinner";
import { ReplyOrder } from "../kit/reply_order";
import { use_is_current } from "../kit/use_is_current";
import { BackToChatButton } from "./BackToChat";
import { DocumentBriefing } from "./DocumentBriefing";
import { UNWRITTEN_STATUSES } from "./document_status";
import { WrittenDocument } from "./WrittenDocument";
import { listen_write_ended, start_writing } from "./writing_registry";

export interface DocumentWriterProps {
  projectUuid: string;
  artifactCuid: string;
  onBack: () => void;
  onGone: () => void;
}

/** An error text that says the document no longer exists (exact case). */
export const names_not_found = (text: string) => text.includes("NOT_FOUND") || text.includes("not found");

type Buffers = Readonly<Record<string, string>>;

/** The document view: its briefing while it is being scoped, else the document filling in as it is written. */
export function DocumentWriter({ projectUuid, artifactCuid, onBack, onGone }: DocumentWriterProps) {
  const shown_key = `${projectUuid}\n${artifactCuid}`;
  const is_current = use_is_current(shown_key);
  const [loaded_key, set_loaded_key] = useState(shown_key);
  const [doc, set_doc] = useState<Artifact | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [buffers, set_buffers] = useState<Buffers>({});
  const [research_sku, set_research_sku] = useState<string | null>(null);
  const [write_error, set_write_error] = useState<string | null>(null);
  const gone = useRef(onGone);
  gone.current = onGone;
  const load_order = useRef(new ReplyOrder());

  // Another document (or project) starts from nothing.
  if (loaded_key !== shown_key) {
    set_loaded_key(shown_key);
    set_doc(null);
    set_error(null);
    set_buffers({});
    set_research_sku(null);
    set_write_error(null);
  }

  // Loads apply only for the document shown, and never older over newer.
  const load = useCallback(() => {
    const key = shown_key;
    const number = load_order.current.next();
    const newest = () => is_current(key) && load_order.current.take(number);
    artifact_get(projectUuid, artifactCuid).then(
      (reply) => {
        if (!newest()) return;
        const artifact = (reply as { artifact?: Artifact } | null)?.artifact;
        set_doc(artifact ?? null);
        set_error(artifact ? null : UNREADABLE_REPLY);
      },
      (failure: unknown) => {
        if (!newest()) return;
        const text = error_text(failure);
        if (names_not_found(text)) gone.current();
        else set_error(text);
      },
    );
  }, [projectUuid, artifactCuid, shown_key, is_current]);

  useEffect(() => load(), [load]);

  useEffect(
    () =>
      listen_write_ended((ended) => {
        if (ended.projectUuid === projectUuid && ended.cuid === artifactCuid) load();
      }),
    [projectUuid, artifactCuid, load],
  );

  use_native_event(
    listen_artifact_progress,
    (event, progress) => {
      if (progress.artifactCuid !== artifactCuid) return;
      const key = typeof progress.key === "string" ? progress.key : null;
      if (event === "delta" && key !== null) {
        const piece = typeof progress.markdown === "string" ? progress.markdown : "";
        set_buffers((shown) => ({ ...shown, [key]: (shown[key] ?? "") + piece }));
      } else if (event === "section-done") {
        if (key !== null) set_buffers(({ [key]: _dropped, ...kept }) => kept);
        load();
      }
    },
    [shown_key],
  );

  // A write already under way (started from the panel) is followed, not started twice.
  // A failed one goes back to the briefing with its error and "Write it" to try again.
  const write = () => {
    const key = shown_key;
    set_write_error(null);
    set_doc((shown) => shown && { ...shown, status: "generating" });
    start_writing(projectUuid, artifactCuid, (failure) => {
      if (!is_current(key)) return;
      set_write_error(error_text(failure));
      set_doc((shown) => shown && { ...shown, status: "briefing" });
    });
  };

  if (error !== null) {
    return (
      <div data-slot="document-view" className="flex flex-col items-start gap-3 p-6">
        <BackToChatButton onBack={onBack} />
        <p className="text-sm text-destructive">{error}</p>
      </div>
    );
  }
  if (doc === null) {
    return (
      <div data-slot="document-view" className="flex flex-1 items-center justify-center p-6">
        <Spinner role="status" aria-label="Loading" aria-hidden={false} />
      </div>
    );
  }
  if (UNWRITTEN_STATUSES.has(doc.status)) {
    return (
      <div data-slot="document-view" className="flex min-h-0 flex-1 flex-col">
        <DocumentBriefing
          key={shown_key}
          projectUuid={projectUuid}
          cuid={artifactCuid}
          title={doc.title}
          onBack={onBack}
          onWrite={write}
          writeError={write_error}
          onAddResearch={set_research_sku}
        />
        <RunDialog
          projectUuid={projectUuid}
          projectName={doc.title}
          sku={research_sku}
          productName={research_sku ?? ""}
          onOpenChange={(open) => !open && set_research_sku(null)}
          onGateReady={() => set_research_sku(null)}
          onStarted={() => undefined}
        />
      </div>
    );
  }
  return (
    <div data-slot="document-view" className="flex min-h-0 flex-1 flex-col">
      <WrittenDocument projectUuid={projectUuid} doc={doc} buffers={buffers} onBack={onBack} />
    </div>
  );
}

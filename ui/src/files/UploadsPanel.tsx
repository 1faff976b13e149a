// The project's uploaded documents: their processing, new uploads with their
// progress, downloads and removals.
import { useCallback, useEffect, useRef, useState } from "react";
import { Alert, AlertDescription } from "../kit/Alert";
import { Button } from "../kit/Button";
import {
  ConfirmDialog,
  ConfirmDialogAction,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import { LockIcon, PlusIcon, TriangleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { ReplyOrder } from "../kit/reply_order";
import { use_busy } from "../kit/use_busy";
import { use_interval } from "../kit/use_interval";
import { documents_download, documents_list, documents_remove } from "../native/command_bindings";
import type { UploadedDocument } from "../native/records";
import { error_text } from "../native/error_text";
import { document_phase, shown_name } from "./document_phase";
import { SavedToLine } from "./SavedToLine";
import { UploadRow } from "./UploadRow";
import { pick_and_upload_documents, upload_failure_lines } from "./upload_documents";
import { upload_progress_line } from "./upload_progress_line";
import { listen_upload_progress } from "./upload_tracker";
import { use_running_uploads } from "./use_running_uploads";

const POLL_MS = 5000;

export interface UploadsPanelProps {
  projectUuid: string;
  selectedCuid: string | null;
  onSelect: (cuid: string | null) => void;
  onCountChange?: (count: number) => void;
}

/** Everything the panel holds belongs to one project: a new project starts afresh. */
export function UploadsPanel(props: UploadsPanelProps) {
  return <ProjectUploads key={props.projectUuid} {...props} />;
}

const documents_of = (reply: unknown): UploadedDocument[] => (reply as { documents?: UploadedDocument[] } | null)?.documents ?? [];

function ProjectUploads({ projectUuid, selectedCuid, onSelect, onCountChange }: UploadsPanelProps) {
  const [documents, setDocuments] = useState<UploadedDocument[] | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [savedPath, setSavedPath] = useState<string | null>(null);
  const [pendingRemoval, setPendingRemoval] = useState<UploadedDocument | null>(null);
  const uploads = use_running_uploads(projectUuid);
  const add = use_busy();
  const downloads = use_busy();

  // Once the panel has gone (another project), its state is gone with it and
  // late outcomes change nothing; only the count must not be reported then.
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // Loads overlap (polls, reloads after an upload or an action); an older reply never overwrites a newer one.
  const [order] = useState(() => new ReplyOrder());
  const count_change = useRef(onCountChange);
  count_change.current = onCountChange;
  const load = useCallback(async () => {
    const ticket = order.next();
    try {
      const reply = await documents_list(projectUuid);
      if (!live.current || !order.take(ticket)) return;
      const list = documents_of(reply);
      setDocuments(list);
      count_change.current?.(list.length);
    } catch (failure) {
      if (live.current && order.take(ticket)) setMessage(error_text(failure));
    }
  }, [order, projectUuid]);

  useEffect(() => {
    void load();
  }, [load, onCountChange]);

  const busy = documents?.some((doc) => document_phase(doc).busy) ?? false;
  use_interval(() => void load(), POLL_MS, busy);

  useEffect(
    () =>
      listen_upload_progress((upload, progress) => {
        if (upload.projectUuid === projectUuid && progress.phase === "done") void load();
      }),
    [projectUuid, load],
  );

  const add_files = () =>
    add.run(async () => {
      setMessage(null);
      try {
        const outcome = await pick_and_upload_documents(projectUuid);
        if (!outcome.cancelled && outcome.failures.length > 0) setMessage(upload_failure_lines(outcome.failures));
      } catch (failure) {
        setMessage(error_text(failure));
      }
      void load();
    });

  const download = (doc: UploadedDocument) =>
    downloads.run(async () => {
      setMessage(null);
      try {
        const path = await documents_download(projectUuid, doc.cuid, shown_name(doc));
        if (typeof path === "string") setSavedPath(path);
      } catch (failure) {
        setMessage(error_text(failure));
      }
    }, doc.cuid);

  const remove = async (doc: UploadedDocument) => {
    setPendingRemoval(null);
    setMessage(null);
    if (selectedCuid === doc.cuid) onSelect(null);
    try {
      await documents_remove(projectUuid, doc.cuid);
    } catch (failure) {
      setMessage(`Could not remove ${doc.name}: ${error_text(failure)}`);
    }
    await load();
  };

  const uploading = uploads.length > 0;
  const lines = uploads.flatMap((u) => (u.progress ? [{ id: u.id, text: upload_progress_line(u.progress) }] : []));

  return (
    <section data-slot="uploads-panel" className="flex h-full min-h-0 flex-col gap-2 overflow-y-auto px-3 py-2">
      <header className="flex items-center gap-2">
        <LockIcon className="size-4 text-muted-foreground" aria-hidden="true" />
        <h3 className="flex-1 text-sm font-semibold">Uploads</h3>
        <Button variant="ghost" size="icon-sm" aria-label="Add" title="Add" disabled={uploading} onClick={() => void add_files()}>
          {uploading ? <Spinner /> : <PlusIcon aria-hidden="true" />}
        </Button>
      </header>
      {lines.map((line) => (
        <p key={line.id} data-slot="upload-progress" className="shrink-0 truncate text-xs text-muted-foreground">
          {line.text}
        </p>
      ))}
      {message && <p className="text-xs whitespace-pre-line text-destructive">{message}</p>}
      {savedPath && <SavedToLine path={savedPath} />}
      {documents === null ? (
        <p className="text-sm text-muted-foreground">Loading…</p>
      ) : documents.length === 0 && lines.length === 0 ? (
        <Alert variant="warning">
          <TriangleAlertIcon aria-hidden="true" />
          <AlertDescription>
            Files you add here are indexed and searchable from the chat, and stay private to this project — Vaxel never
            trains on what you upload, exposes it to public systems, or shares it elsewhere. It's used only to help with
            your own research. One thing worth a quick check: if a file holds another organization's confidential
            information, make sure sharing it here doesn't run into an NDA you're under.
          </AlertDescription>
        </Alert>
      ) : (
        <ul className="flex flex-col">
          {documents.map((doc) => (
            <UploadRow
              key={doc.cuid}
              doc={doc}
              selected={doc.cuid === selectedCuid}
              onSelect={() => onSelect(doc.cuid === selectedCuid ? null : doc.cuid)}
              onDownload={() => void download(doc)}
              onRemove={() => setPendingRemoval(doc)}
            />
          ))}
        </ul>
      )}
      <ConfirmDialog open={pendingRemoval !== null} onOpenChange={(open) => !open && setPendingRemoval(null)}>
        {pendingRemoval && (
          <ConfirmDialogContent>
            <ConfirmDialogHeader>
              <ConfirmDialogTitle>Remove this document?</ConfirmDialogTitle>
              <ConfirmDialogDescription>
                {shown_name(pendingRemoval)} will be removed from this project, along with its summary and everything the chat
                learned from it. This cannot be undone.
              </ConfirmDialogDescription>
            </ConfirmDialogHeader>
            <ConfirmDialogFooter>
              <ConfirmDialogCancel>Cancel</ConfirmDialogCancel>
              <ConfirmDialogAction variant="destructive" onClick={() => void remove(pendingRemoval)}>
                Remove document
              </ConfirmDialogAction>
            </ConfirmDialogFooter>
          </ConfirmDialogContent>
        )}
      </ConfirmDialog>
    </section>
  );
}

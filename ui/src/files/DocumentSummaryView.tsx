// The reader of one uploaded document: its summary, whose passages can become notes.
import { useEffect, useMemo, useState } from "react";
import { Button } from "../kit/Button";
import { DownloadIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { documents_download, documents_get } from "../native/command_bindings";
import type { UploadedDocument } from "../native/records";
import { render_markdown } from "../markdown/render_markdown";
import { UNREADABLE_REPLY, error_text } from "../native/error_text";
import { BackToChatButton } from "./BackToChat";
import { NoteCapture } from "./NoteCapture";
import { shown_name } from "./document_phase";
import { use_busy } from "../kit/use_busy";

export interface DocumentSummaryViewProps {
  projectUuid: string;
  documentCuid: string;
  onBack: () => void;
}

export function DocumentSummaryView(props: DocumentSummaryViewProps) {
  // A new document is read afresh; the old one's late replies go with it.
  return <DocumentReader key={`${props.projectUuid}\n${props.documentCuid}`} {...props} />;
}

function Summary({ markdown, label, projectUuid }: { markdown: string; label: string; projectUuid: string }) {
  const html = useMemo(() => render_markdown(markdown, { breaks: false }), [markdown]);
  return (
    <NoteCapture source="document" label={label} projectUuid={projectUuid}>
      <article className="md" dangerouslySetInnerHTML={{ __html: html }} />
    </NoteCapture>
  );
}

function DocumentReader({ projectUuid, documentCuid, onBack }: DocumentSummaryViewProps) {
  const [document, setDocument] = useState<UploadedDocument | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [downloadError, setDownloadError] = useState<string | null>(null);
  const saving = use_busy();

  useEffect(() => {
    let live = true;
    documents_get(projectUuid, documentCuid).then(
      (reply) => {
        const read = (reply as { document?: UploadedDocument } | null)?.document;
        if (!live) return;
        if (read) setDocument(read);
        else setMessage(UNREADABLE_REPLY);
      },
      (failure: unknown) => live && setMessage(error_text(failure)),
    );
    return () => {
      live = false;
    };
  }, [projectUuid, documentCuid]);

  const name = document ? shown_name(document) : null;

  const download = () =>
    saving.run(async () => {
      setDownloadError(null);
      try {
        await documents_download(projectUuid, documentCuid, name ?? "");
      } catch (failure) {
        setDownloadError(error_text(failure));
      }
    });

  return (
    <div data-slot="document-reader" className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-2 border-b px-4 py-2">
        <BackToChatButton onBack={() => onBack()} />
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{name ?? "…"}</h2>
        {document && (
          <Button variant="outline" size="sm" title="Save the original file to your computer" onClick={() => void download()}>
            <DownloadIcon aria-hidden="true" />
            Download
          </Button>
        )}
      </header>
      {downloadError && <p className="px-4 pt-2 text-xs text-destructive">{downloadError}</p>}
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        {message ? (
          <p className="text-sm text-destructive">{message}</p>
        ) : document === null ? (
          <p className="flex items-center gap-2 text-sm text-muted-foreground">
            <Spinner />
            Loading…
          </p>
        ) : document.summary ? (
          <Summary markdown={document.summary} label={name!} projectUuid={projectUuid} />
        ) : (
          <p className="text-sm text-muted-foreground">{document.processingError || "This document has no summary yet."}</p>
        )}
      </div>
    </div>
  );
}

import { useCallback, useEffect, useRef, useState } from "react";
import {
  artifact_download_markdown,
  artifact_export,
  artifact_get,
  artifact_remove,
  artifacts_list,
  listen_artifact_progress,
} from "../native/command_bindings";
import type { Artifact, ArtifactSummary } from "../native/records";
import { use_native_event } from "../native/use_native_event";
import { listen_document_created } from "../kit/page_events";
import { Button } from "../kit/Button";
import { PlusIcon } from "../kit/icons";
import { safe_file_name } from "../kit/safe_file_name";
import { toast } from "../kit/Toaster";
import { ReplyOrder } from "../kit/reply_order";
import { use_interval } from "../kit/use_interval";
import { use_is_current } from "../kit/use_is_current";
import { copy_text } from "../kit/clipboard";
import { check_can_create } from "./can_create";
import { DocumentRow, type RowBusy, type SaveFormat } from "./DocumentRow";
import { markdown_file_text } from "./document_rows";
import { error_text } from "../native/error_text";
import { NewDocumentDialog } from "./NewDocumentDialog";
import { RemoveDocumentDialog } from "./RemoveDocumentDialog";
import { SavedToLine } from "./SavedToLine";
import { listen_write_ended, start_writing } from "./writing_registry";

export interface DocumentsPanelProps {
  projectUuid: string;
  selectedCuid: string | null;
  onOpen: (cuid: string) => void;
  onGone: () => void;
}

const CAN_CREATE_EVERY_MS = 6_000;
const GENERATING_RELOAD_MS = 10_000;

const artifacts_of = (reply: unknown): ArtifactSummary[] => (reply as { artifacts?: ArtifactSummary[] } | null)?.artifacts ?? [];
const artifact_of = (reply: unknown) => (reply as { artifact?: Artifact } | null)?.artifact;

export function DocumentsPanel({ projectUuid, selectedCuid, onOpen, onGone }: DocumentsPanelProps) {
  const is_current = use_is_current(projectUuid);
  const [shown_project, set_shown_project] = useState(projectUuid);
  const [documents, set_documents] = useState<ArtifactSummary[]>([]);
  const [can_create, set_can_create] = useState<boolean | null>(null);
  const [writing_keys, set_writing_keys] = useState<ReadonlyMap<string, string>>(new Map());
  const [error, set_error] = useState<string | null>(null);
  const [saved_path, set_saved_path] = useState<string | null>(null);
  const [busy, set_busy] = useState<ReadonlyMap<string, RowBusy>>(new Map());
  const [dialog_open, set_dialog_open] = useState(false);
  const [removing, set_removing] = useState<ArtifactSummary | null>(null);

  // A new project starts from nothing: none of the old project's answers show under it.
  if (shown_project !== projectUuid) {
    set_shown_project(projectUuid);
    set_documents([]);
    set_can_create(null);
    set_error(null);
    set_saved_path(null);
  }

  const selected = useRef(selectedCuid);
  selected.current = selectedCuid;
  const gone = useRef(onGone);
  gone.current = onGone;
  const list_order = useRef(new ReplyOrder());

  const load = useCallback((): Promise<void> => {
    const project = projectUuid;
    const number = list_order.current.next();
    const applies = () => is_current(project) && list_order.current.take(number);
    return artifacts_list(project).then(
      (reply) => {
        if (!applies()) return;
        const listed = artifacts_of(reply);
        set_documents(listed);
        const open = selected.current;
        if (open !== null && !listed.some((doc) => doc.cuid === open)) gone.current();
      },
      (failure: unknown) => {
        if (applies()) set_error(error_text(failure));
      },
    );
  }, [projectUuid, is_current]);

  useEffect(() => {
    void load();
  }, [load, selectedCuid]);

  useEffect(
    () =>
      listen_document_created((project) => {
        if (project === projectUuid) void load();
      }),
    [projectUuid, load],
  );

  useEffect(
    () =>
      listen_write_ended(({ projectUuid: project, cuid }) => {
        set_writing_keys((keys) => without_key(keys, cuid));
        if (project === projectUuid) void load();
      }),
    [projectUuid, load],
  );

  const check = () => {
    const project = projectUuid;
    void check_can_create(project).then((answer) => {
      if (answer !== null && is_current(project)) set_can_create((known) => known === true || answer);
    });
  };
  useEffect(check, [projectUuid]); // eslint-disable-line react-hooks/exhaustive-deps
  use_interval(check, CAN_CREATE_EVERY_MS, can_create !== true);

  useEffect(() => {
    if (!documents.some((doc) => doc.status === "generating")) return;
    const timer = setTimeout(() => void load(), GENERATING_RELOAD_MS);
    return () => clearTimeout(timer);
  }, [documents, load]);

  use_native_event(
    listen_artifact_progress,
    (event, progress) => {
      const { key, artifactCuid } = progress;
      if (event !== "section" || typeof key !== "string" || typeof artifactCuid !== "string") return;
      set_writing_keys((keys) => new Map(keys).set(artifactCuid, key));
    },
    [],
  );

  const mark_busy = (cuid: string, what: RowBusy | null) =>
    set_busy((rows) => (what === null ? without_key(rows, cuid) : new Map(rows).set(cuid, what)));

  const write_again = (doc: ArtifactSummary) => {
    const project = projectUuid;
    const started = start_writing(project, doc.cuid, (failure) => {
      if (is_current(project)) set_error(error_text(failure));
    });
    if (!started) return;
    set_error(null);
    set_documents((docs) => docs.map((d) => (d.cuid === doc.cuid ? { ...d, status: "generating" } : d)));
  };

  const copy = (doc: ArtifactSummary) => {
    const project = projectUuid;
    set_error(null);
    mark_busy(doc.cuid, "copying");
    const text = artifact_get(project, doc.cuid).then((reply) => (artifact_of(reply)?.markdown ?? "").trim());
    copy_text(text)
      .then(
        () => toast.success(`${doc.title} content saved to your clipboard.`),
        (failure: unknown) => {
          if (is_current(project)) set_error(error_text(failure));
        },
      )
      .finally(() => mark_busy(doc.cuid, null));
  };

  const save = (doc: ArtifactSummary, format: SaveFormat) => {
    const project = projectUuid;
    set_error(null);
    set_saved_path(null);
    mark_busy(doc.cuid, "downloading");
    const saving =
      format === "md"
        ? artifact_get(project, doc.cuid).then((reply) => {
            const written = artifact_of(reply);
            const title = written?.title ?? doc.title;
            return artifact_download_markdown(markdown_file_text(title, written?.markdown), safe_file_name(title, "md"));
          })
        : artifact_export(project, doc.cuid, format);
    saving
      .then(
        (path) => {
          if (is_current(project) && typeof path === "string") set_saved_path(path);
        },
        (failure: unknown) => {
          if (is_current(project)) set_error(error_text(failure));
        },
      )
      .finally(() => mark_busy(doc.cuid, null));
  };

  const remove = (doc: ArtifactSummary) => {
    const project = projectUuid;
    set_removing(null);
    artifact_remove(project, doc.cuid).then(
      () => {
        if (!is_current(project)) return;
        if (selected.current === doc.cuid) gone.current();
        void load();
      },
      (failure: unknown) => {
        if (is_current(project)) set_error(error_text(failure));
      },
    );
  };

  const created = (cuid: string) => {
    const project = projectUuid;
    void load().then(() => {
      if (is_current(project)) onOpen(cuid);
    });
  };

  return (
    <section data-slot="documents-panel" className="flex min-h-0 flex-col gap-2 p-3">
      <header className="flex items-center justify-between gap-2">
        <h2 className="text-sm font-semibold">Documents</h2>
        <span title={can_create === true ? undefined : "Finish a report or add a file first — see below"}>
          <Button size="xs" variant="outline" disabled={can_create !== true} onClick={() => set_dialog_open(true)}>
            <PlusIcon aria-hidden="true" />
            New
          </Button>
        </span>
      </header>
      {documents.length === 0 ? (
        can_create !== true ? (
          <p role="note" className="rounded-md border bg-muted/50 p-3 text-xs text-muted-foreground">
            Documents are written from this project's own research and uploads, so this section unlocks once a report
            has finished or a file's been added. Add either first, and you'll be able to create one here.
          </p>
        ) : (
          <p className="text-xs text-muted-foreground">Memos, reports and briefs written from this project's own material.</p>
        )
      ) : (
        <ul className="flex min-h-0 flex-col gap-1 overflow-y-auto">
          {documents.map((doc) => (
            <DocumentRow
              key={doc.cuid}
              projectUuid={projectUuid}
              doc={doc}
              selected={doc.cuid === selectedCuid}
              writingKey={writing_keys.get(doc.cuid)}
              busy={busy.get(doc.cuid) ?? null}
              onOpen={() => onOpen(doc.cuid)}
              onCopy={() => copy(doc)}
              onSave={(format) => save(doc, format)}
              onWriteAgain={() => write_again(doc)}
              onRemove={() => set_removing(doc)}
            />
          ))}
        </ul>
      )}
      {error !== null && <p className="text-xs text-destructive">{error}</p>}
      {saved_path !== null && <SavedToLine path={saved_path} />}
      <NewDocumentDialog projectUuid={projectUuid} open={dialog_open} onOpenChange={set_dialog_open} onCreated={created} />
      <RemoveDocumentDialog document={removing} onKeep={() => set_removing(null)} onRemove={remove} />
    </section>
  );
}

function without_key<V>(map: ReadonlyMap<string, V>, key: string): ReadonlyMap<string, V> {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

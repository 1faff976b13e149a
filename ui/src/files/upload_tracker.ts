// Every upload the page has started and the last progress heard for each.
// Progress events carry no call identifier, so an event is matched to the
// call whose paths hold its path at its index and whose length is its total;
// when several calls match, the oldest takes it.
import { listen_document_upload_progress } from "../native/command_bindings";
import type { Unsubscribe } from "../native/ipc";
import type { UploadProgress } from "../native/records";

export interface RunningUpload {
  id: number;
  projectUuid: string;
  paths: readonly string[];
  progress: UploadProgress | null;
}

type ProgressListener = (upload: RunningUpload, progress: UploadProgress) => void;

let next_id = 1;
let running: readonly RunningUpload[] = [];
const change_listeners = new Set<() => void>();
const progress_listeners = new Set<ProgressListener>();
let listening: Promise<Unsubscribe | null> | null = null;

function publish(next: readonly RunningUpload[]): void {
  running = next;
  for (const listener of change_listeners) listener();
  if (running.length === 0) stop_listening();
}

function is_last_file(progress: UploadProgress): boolean {
  return (progress.phase === "done" || progress.phase === "error") && progress.index === progress.total - 1;
}

function owner_of(progress: UploadProgress): RunningUpload | undefined {
  return running.find((u) => u.paths.length === progress.total && u.paths[progress.index] === progress.path);
}

function hear(payload: unknown): void {
  if (!payload || typeof payload !== "object") return;
  const progress = payload as UploadProgress;
  const owner = owner_of(progress);
  if (!owner) return;
  const updated = { ...owner, progress };
  // The line of an upload ends with its last file, even before the call settles.
  publish(is_last_file(progress) ? running.filter((u) => u !== owner) : running.map((u) => (u === owner ? updated : u)));
  for (const listener of progress_listeners) listener(updated, progress);
}

function start_listening(): Promise<unknown> {
  listening ??= listen_document_upload_progress(hear).catch((error: unknown) => {
    console.error("[uploads]", error);
    return null;
  });
  return listening;
}

function stop_listening(): void {
  const pending = listening;
  listening = null;
  void pending?.then((unsubscribe) => unsubscribe?.());
}

/** Records a call and starts hearing progress; resolves once events can be heard. */
export async function begin_upload(projectUuid: string, paths: readonly string[]): Promise<number> {
  const id = next_id++;
  publish([...running, { id, projectUuid, paths, progress: null }]);
  await start_listening();
  return id;
}

/** Drops the record of one call (its call settled). */
export function end_upload(id: number): void {
  if (running.some((u) => u.id === id)) publish(running.filter((u) => u.id !== id));
}

export function running_uploads(): readonly RunningUpload[] {
  return running;
}

/** Calls `listener` whenever the set of running uploads or their progress changes. */
export function subscribe_uploads(listener: () => void): () => void {
  change_listeners.add(listener);
  return () => change_listeners.delete(listener);
}

/** Calls `listener` with each progress event and the upload it belongs to. */
export function listen_upload_progress(listener: ProgressListener): () => void {
  progress_listeners.add(listener);
  return () => progress_listeners.delete(listener);
}

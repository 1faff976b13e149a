// Page-internal window events between the project and file screens (never native events).
//   "project:run-requested"    {projectUuid, sku, name, focus}: the chat asks the research panel to open its run dialog
//   "project:research-started" the project's uuid: research was started (chat, research panel)
//   "project:document-created" the project's uuid: a document was created outside the documents panel
export interface RunRequest {
  projectUuid: string;
  sku: string;
  name: string;
  focus: string | null;
}

export const RUN_REQUESTED_EVENT = "project:run-requested";
export const RESEARCH_STARTED_EVENT = "project:research-started";
export const DOCUMENT_CREATED_EVENT = "project:document-created";

function send<T>(name: string, detail: T): void {
  window.dispatchEvent(new CustomEvent<T>(name, { detail }));
}

function listen<T>(name: string, handler: (detail: T) => void): () => void {
  const on_event = (event: Event) => handler((event as CustomEvent<T>).detail);
  window.addEventListener(name, on_event);
  return () => window.removeEventListener(name, on_event);
}

export const send_run_requested = (request: RunRequest) => send(RUN_REQUESTED_EVENT, request);
export const listen_run_requested = (handler: (request: RunRequest) => void) => listen(RUN_REQUESTED_EVENT, handler);

export const send_research_started = (projectUuid: string) => send(RESEARCH_STARTED_EVENT, projectUuid);
export const listen_research_started = (handler: (projectUuid: string) => void) =>
  listen(RESEARCH_STARTED_EVENT, handler);

export const send_document_created = (projectUuid: string) => send(DOCUMENT_CREATED_EVENT, projectUuid);
export const listen_document_created = (handler: (projectUuid: string) => void) =>
  listen(DOCUMENT_CREATED_EVENT, handler);

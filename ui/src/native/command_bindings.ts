// One function per native command the page calls and one per native event it
// hears. Screens reach the native side only through these.
import { invoke_command, listen_event, type CommandArgs, type Unsubscribe } from "./ipc";
import { one, read_lists, texts, texts_or_objects, type Lists } from "./read_lists";
import type {
  AgentsQuote,
  AuthStatus,
  BriefItem,
  ChargeResult,
  IntentReply,
  LedgerPage,
  LinkPreview,
  ListAnswer,
  OveragePreview,
  Plan,
  ProjectListItem,
  ReceiptLink,
  ReportDetail,
  SessionInfo,
  UserProfile,
  Wallet,
} from "./records";

/** Extensions accepted by the upload picker, in the picker's order. */
export const UPLOAD_EXTENSIONS = ["pdf", "docx", "xls", "xlsx", "pptx", "txt", "csv"] as const;
export const UPLOAD_FILTER_NAME = "PDF, Word, Excel, PowerPoint, TXT, CSV";

const or_null = <T,>(value: T | null | undefined): T | null => (value === undefined ? null : value);

// The lists each reply holds, read here once for every screen (read_lists.ts).
const ITEMS: Lists = { items: 0 };
/** A report as `project_report` answers it and the report cache keeps it. */
export const REPORT_LISTS: Lists = { comparables: 0 };
/** A monitor of `project_monitors`, as answered and as cached. */
export const MONITOR_LISTS: Lists = { recentEvents: { citations: 0 } };
const CHAT_TURN: Lists = { citations: 0, recommendedProducts: 0 };
const ARTIFACT: Lists = { artifact: one({ sections: { citations: 0 } }) };

/** Calls a command and reads the lists of its reply. */
const ask = <T = unknown,>(lists: Lists, name: string, args?: CommandArgs) =>
  invoke_command(name, args).then((reply) => read_lists<T>(reply, lists));

// ---- Application core ----
export const start_sign_in = () => invoke_command<null>("start_sign_in");
export const sign_out = () => invoke_command<null>("sign_out");
export const auth_status = () => invoke_command<AuthStatus>("auth_status");
export const whoami = () => invoke_command<SessionInfo>("whoami");
export const user_profile = () => invoke_command<UserProfile>("user_profile");
export const open_help = () => invoke_command<null>("open_help");
export const open_sign_up = () => invoke_command<null>("open_sign_up");

// ---- Projects and research ----
export const projects_list = (limit: number = 100) =>
  ask<ListAnswer<ProjectListItem>>(ITEMS, "projects_list", { limit });

export interface ProjectsCreateInput {
  name?: string | null;
  kind?: string | null;
  subjectKind?: string | null;
  entity?: unknown;
  products?: unknown;
  openingRecommendation?: unknown;
}
export const projects_create = (input: ProjectsCreateInput) => {
  const args: Record<string, unknown> = {
    name: or_null(input.name),
    kind: input.kind ?? "company",
    subjectKind: or_null(input.subjectKind),
    products: or_null(input.products),
    openingRecommendation: or_null(input.openingRecommendation),
  };
  if (input.entity !== undefined) args.entity = input.entity;
  return invoke_command("projects_create", args);
};
export const projects_remove = (uuid: string) => invoke_command("projects_remove", { uuid });
export const project_interview = (transcript: unknown, message: unknown) =>
  ask({ recommendations: 0 }, "project_interview", { transcript, message });

const RESOLVE_LISTS: Lists = {
  trace: 0,
  candidates: 0,
  candidate: one({ warnings: texts, unresolved: texts, secondaryListings: 0 }),
  question: one({ shortcuts: texts }),
};
export interface ResolveEntityInput {
  input: unknown;
  domain?: unknown;
  answer?: unknown;
  selectedUuid?: unknown;
  state?: unknown;
}
export const resolve_entity = (request: ResolveEntityInput) =>
  ask(RESOLVE_LISTS, "resolve_entity", {
    input: request.input,
    domain: or_null(request.domain),
    answer: or_null(request.answer),
    selectedUuid: or_null(request.selectedUuid),
    state: or_null(request.state),
  });
const CATALOGUE_LISTS: Lists = { products: { entryFields: 0, stages: texts_or_objects } };
const PRODUCTS: Lists = { products: 0 };
export const catalogue_list = () => ask(CATALOGUE_LISTS, "catalogue_list");
export const project_products = (projectUuid: string) => ask(PRODUCTS, "project_products", { projectUuid });
export const project_product_add = (projectUuid: string, sku: unknown, prefill?: unknown) =>
  invoke_command("project_product_add", { projectUuid, sku, prefill: or_null(prefill) });
export const project_product_remove = (projectUuid: string, cuid: string) =>
  invoke_command("project_product_remove", { projectUuid, cuid });
export const project_run_preflight = (projectUuid: string, sku: unknown) =>
  ask({ fields: 0 }, "project_run_preflight", { projectUuid, sku });
export const project_run = (projectUuid: string, sku?: unknown) =>
  ask(PRODUCTS, "project_run", { projectUuid, sku: or_null(sku) });
export const project_run_gate = (projectUuid: string, reportUuid: string) =>
  ask({ candidates: 0, exclusions: 0 }, "project_run_gate", { projectUuid, reportUuid });
export const validate_fan_out_candidate = (projectUuid: string, reportUuid: string, name: unknown, url: unknown) =>
  invoke_command("validate_fan_out_candidate", { projectUuid, reportUuid, name, url });
export const project_run_confirm = (projectUuid: string, reportUuid: string, included: unknown, added?: unknown) =>
  invoke_command("project_run_confirm", { projectUuid, reportUuid, included, added: or_null(added) });
export const project_reports = (projectUuid: string) => ask(ITEMS, "project_reports", { projectUuid });
export const project_report = (projectUuid: string, reportUuid: string) =>
  ask<ReportDetail | null>(REPORT_LISTS, "project_report", { projectUuid, reportUuid });
export const project_report_summary_retry = (projectUuid: string, reportUuid: string) =>
  invoke_command("project_report_summary_retry", { projectUuid, reportUuid });
export const project_report_index = (projectUuid: string, reportUuid: string) =>
  invoke_command("project_report_index", { projectUuid, reportUuid });
export const project_report_remove = (projectUuid: string, reportUuid: string) =>
  invoke_command("project_report_remove", { projectUuid, reportUuid });
export const project_report_comparable_remove = (projectUuid: string, reportUuid: string, itemIndex: number) =>
  invoke_command("project_report_comparable_remove", { projectUuid, reportUuid, itemIndex });
export const reports_active = () => ask(ITEMS, "reports_active");
export const project_monitors = (projectUuid: string) => ask({ items: MONITOR_LISTS }, "project_monitors", { projectUuid });
export const project_chat_history = (projectUuid: string) =>
  ask({ turns: CHAT_TURN }, "project_chat_history", { projectUuid });
export const project_chat = (projectUuid: string, message: unknown) =>
  ask({ turn: one(CHAT_TURN) }, "project_chat", { projectUuid, message });

// ---- Project files ----
export const notes_list = () => ask({ notes: 0 }, "notes_list");

export interface NoteCreateInput {
  projectUuid: unknown;
  body: unknown;
  source: unknown;
  sourceLabel?: unknown;
  selectedText?: unknown;
}
export const note_create = (note: NoteCreateInput) =>
  invoke_command("note_create", {
    projectUuid: note.projectUuid,
    body: note.body,
    source: note.source,
    sourceLabel: or_null(note.sourceLabel),
    selectedText: or_null(note.selectedText),
  });
export const note_update = (cuid: string, body: unknown) => invoke_command("note_update", { cuid, body });
export const note_remove = (cuid: string) => invoke_command("note_remove", { cuid });
export const artifact_templates = () => ask({ templates: { sections: 0 } }, "artifact_templates");
export const artifacts_list = (projectUuid: string) => ask({ artifacts: 0 }, "artifacts_list", { projectUuid });
export const artifact_get = (projectUuid: string, cuid: string) => ask(ARTIFACT, "artifact_get", { projectUuid, cuid });
// The page never sends a title: the service names new documents itself.
export const artifact_create = (projectUuid: string, templateCuid: unknown) =>
  ask(ARTIFACT, "artifact_create", { projectUuid, templateCuid, title: null });
export const artifact_remove = (projectUuid: string, cuid: string) =>
  invoke_command("artifact_remove", { projectUuid, cuid });
export const artifact_brief_history = (projectUuid: string, cuid: string) =>
  ask({ turns: 0 }, "artifact_brief_history", { projectUuid, cuid });
export const artifact_brief = (projectUuid: string, cuid: string, message: unknown) =>
  ask({ suggestions: 0 }, "artifact_brief", { projectUuid, cuid, message });
export const artifact_generate = (projectUuid: string, cuid: string) =>
  invoke_command("artifact_generate", { projectUuid, cuid });
export const artifact_export = (projectUuid: string, cuid: string, format: unknown) =>
  invoke_command("artifact_export", { projectUuid, cuid, format });
export const artifact_download_markdown = (content: string, fileName: string) =>
  invoke_command("artifact_download_markdown", { content, fileName });
export const project_export = (projectUuid: string, format: unknown) =>
  invoke_command("project_export", { projectUuid, format });
export const project_report_export = (projectUuid: string, reportUuid: string, format: unknown, itemIndex?: number | null) =>
  invoke_command("project_report_export", { projectUuid, reportUuid, format, itemIndex: or_null(itemIndex) });
export const documents_list = (projectUuid: string) => ask({ documents: 0 }, "documents_list", { projectUuid });
export const documents_get = (projectUuid: string, cuid: string) => invoke_command("documents_get", { projectUuid, cuid });
export const documents_upload = (projectUuid: string, paths: string[]) =>
  ask({ failures: 0 }, "documents_upload", { projectUuid, paths });
export const documents_download = (projectUuid: string, cuid: string, fileName: string) =>
  invoke_command("documents_download", { projectUuid, cuid, fileName });
export const documents_remove = (projectUuid: string, cuid: string) =>
  invoke_command("documents_remove", { projectUuid, cuid });

// ---- Briefs, watchlists and links ----
export const briefs_list = (limit: number = 50) => ask<ListAnswer<BriefItem>>(ITEMS, "briefs_list", { limit });

/** Fire and forget: marking a story read never reports a failure. */
export function briefs_mark_read(item: BriefItem): void {
  const args: Record<string, unknown> = { title: item.title ?? "Untitled" };
  if (item.category !== undefined) args.category = item.category;
  if (item.url !== undefined) args.url = item.url;
  invoke_command("briefs_mark_read", args).catch(() => {});
}
export const open_external = (url: string) => invoke_command<null>("open_external", { url });
export const link_preview = (url: string) => invoke_command<LinkPreview>("link_preview", { url });

// ---- Billing ----
export const billing_wallet = () => invoke_command<Wallet>("billing_wallet");
export const billing_plans = () => ask<{ plans: Plan[] }>({ plans: 0 }, "billing_plans");
export const billing_wallet_setup_intent = () => invoke_command<IntentReply>("billing_wallet_setup_intent");
export const billing_purchase_intent = (planKey: string) =>
  invoke_command<IntentReply>("billing_purchase_intent", { planKey });
export const billing_agents_quote = (quantity: number) => invoke_command<AgentsQuote>("billing_agents_quote", { quantity });
export const billing_agents_purchase_intent = (quantity: number) =>
  invoke_command<IntentReply>("billing_agents_purchase_intent", { quantity });

export interface SavedCardOrder {
  kind: string;
  planKey?: string | null;
  quantity?: number | null;
}
export const billing_pay_saved_card = (order: SavedCardOrder, requestId: string) =>
  invoke_command<ChargeResult>("billing_pay_saved_card", {
    kind: order.kind,
    planKey: order.kind === "bundle" ? or_null(order.planKey) : null,
    quantity: order.kind === "agents" ? or_null(order.quantity) : null,
    requestId,
  });
export const billing_overage_preview = (agentsNeeded: number) =>
  invoke_command<OveragePreview>("billing_overage_preview", { agentsNeeded });
export const billing_overage_confirm = (previewId: string) =>
  invoke_command<ChargeResult>("billing_overage_confirm", { previewId });
export const billing_ledger = (filter: unknown, limit: number, cursor?: string | null) =>
  ask<LedgerPage>({ entries: 0 }, "billing_ledger", { filter, limit, cursor: or_null(cursor) });
export const billing_receipt = (entryId: string) => invoke_command<ReceiptLink>("billing_receipt", { entryId });
export const billing_card_remove = () => invoke_command("billing_card_remove");

// ---- Events ----
type Payload = Record<string, unknown>;

export const listen_auth_changed = (callback: (status: AuthStatus) => void): Promise<Unsubscribe> =>
  listen_event<AuthStatus>("auth:changed", (e) => callback(e.payload));
export const listen_auth_error = (callback: (message: string) => void): Promise<Unsubscribe> =>
  listen_event<string>("auth:error", (e) => callback(e.payload));
export const listen_document_upload_progress = (callback: (progress: Payload) => void): Promise<Unsubscribe> =>
  listen_event<Payload>("document:upload-progress", (e) => callback(e.payload));
export const listen_artifact_progress = (callback: (event: unknown, progress: Payload) => void): Promise<Unsubscribe> =>
  listen_event<Payload>("artifact:progress", (e) => callback(e.payload?.event, e.payload));
export const listen_project_chat_delta = (callback: (text: unknown) => void): Promise<Unsubscribe> =>
  listen_event<Payload>("project:chat-delta", (e) => callback(e.payload?.text));
export const listen_project_chat_citation = (callback: (citation: unknown) => void): Promise<Unsubscribe> =>
  listen_event<Payload>("project:chat-citation", (e) => callback(e.payload?.citation));
export const listen_project_chat_retrieval = (
  callback: (retrieval: { passages: unknown; documents: unknown }) => void,
): Promise<Unsubscribe> =>
  listen_event<Payload>("project:chat-retrieval", (e) =>
    callback({ passages: e.payload?.passages, documents: e.payload?.documents }),
  );
export const listen_entity_resolve_activity = (callback: (step: unknown) => void): Promise<Unsubscribe> =>
  listen_event<unknown>("entity:resolve-activity", (e) => callback(e.payload));

// ---- Catalogue stages ----
/** A stage given as a bare text becomes a worker stage of that name; anything else is kept. */
export function normalize_stages(stages: readonly unknown[]): unknown[] {
  return stages.map((stage) => (typeof stage === "string" ? { name: stage, type: "worker" } : stage));
}

// Records the native side answers with, as the page reads them.

export interface AuthStatus {
  signedIn: boolean;
  expiresAt: number | null;
}

export interface UserProfile {
  name: string | null;
  email: string | null;
  avatarUrl: string | null;
}

export interface SessionInfo {
  orgUuid: string | null;
  workspaceUuid: string | null;
  scopeKind: string | null;
  canRead: boolean;
  canWrite: boolean;
  raw?: unknown;
}

/** A company's listing as the service established it. */
export interface ProjectListing {
  status?: string | null;
  ticker?: string | null;
  exchangeMic?: string | null;
  country?: string | null;
  registryBacked?: boolean | null;
  [key: string]: unknown;
}

/** The legal entity a project follows. */
export interface ProjectEntity {
  domain?: string | null;
  legalEntityName?: string | null;
  location?: string | null;
  description?: string | null;
  submittedName?: string | null;
  source?: string | null;
  confidence?: string | null;
  interpretationNote?: string | null;
  isPublicFiler?: boolean | null;
  listing?: ProjectListing | null;
  [key: string]: unknown;
}

/** The project's search index. */
export interface ProjectVectorStore {
  desiredState?: string | null;
  status?: string | null;
  [key: string]: unknown;
}

/** One project: an entry of the `projects_list` answer's `items`. */
export interface ProjectListItem {
  uuid?: string | null;
  name?: string | null;
  createdAt?: string | null;
  scope?: string | null;
  subjectKind?: string | null;
  primaryEntity?: ProjectEntity | null;
  vectorStore?: ProjectVectorStore | null;
  [key: string]: unknown;
}

export interface ListAnswer<T> {
  items?: T[] | null;
  [key: string]: unknown;
}

/** One item of the Daily Brief feed. */
export interface BriefItem {
  title?: string | null;
  category?: string | null;
  categoryLabel?: string | null;
  url?: string | null;
  date?: string | null;
  excerpt?: string | null;
  body?: string | null;
  [key: string]: unknown;
}

/** The state of a research report as the service names it. */
export type ReportStatus = string;

/** One entry of the `project_reports` answer's `items`. */
export interface ReportListItem {
  cuid: string;
  uuid: string;
  sku: string;
  name: string;
  focus?: string | null;
  status: ReportStatus;
  summaryStatus?: string | null;
  indexState?: string | null;
  indexError?: string | null;
  providerStatus?: string | null;
  hasComparables?: boolean | null;
  failureReason?: string | null;
  [key: string]: unknown;
}

/** A note as the service returns it. */
export interface Note {
  cuid: string;
  body: string;
  source: string;
  sourceLabel?: string | null;
  projectName?: string | null;
  projectUuid: string;
  selectedText?: string | null;
  createdAt?: string | null;
  [key: string]: unknown;
}

/** A document uploaded to a project; only what the screens read is typed. */
export interface UploadedDocument {
  cuid: string;
  name: string;
  displayName?: string | null;
  status?: string | null;
  processingStatus?: string | null;
  indexedAt?: string | null;
  processingError?: string | null;
  fileSize?: number | null;
  mimeType?: string | null;
  createdAt?: string | null;
  uploadedBy?: string | null;
  summary?: string | null;
  [key: string]: unknown;
}

/** The payload of "document:upload-progress". */
export interface UploadProgress {
  path: string;
  name: string;
  phase: string;
  index: number;
  total: number;
  error: string | null;
  document: unknown;
}

/** One file of an upload that failed. */
export interface UploadFailure {
  name: string;
  error: string;
}

/** One entry of the `artifacts_list` answer's `artifacts`. */
export interface ArtifactSummary {
  cuid: string;
  title: string;
  status: string;
  generatedAt?: string | null;
  failureReason?: string | null;
  [key: string]: unknown;
}

export interface ArtifactCitation {
  title?: string | null;
  [key: string]: unknown;
}

export interface ArtifactSection {
  key: string;
  title: string;
  status: string;
  markdown?: string | null;
  errorMessage?: string | null;
  gapNote?: string | null;
  citations?: ArtifactCitation[] | null;
  [key: string]: unknown;
}

/** The `artifact` of the `artifact_get` and `artifact_create` answers. */
export interface Artifact {
  cuid: string;
  title: string;
  status: string;
  markdown?: string | null;
  showCitations?: boolean | null;
  sections?: ArtifactSection[] | null;
  [key: string]: unknown;
}

/** One entry of the `artifact_templates` answer's `templates`. */
export interface DocumentTemplate {
  cuid: string;
  sku: string;
  name: string;
  description?: string | null;
  sections?: { key: string; title: string }[] | null;
  [key: string]: unknown;
}

export interface BriefTurn {
  cuid: string;
  role: string;
  content: string;
  [key: string]: unknown;
}

export interface BriefSuggestion {
  sku: string;
  name: string;
  why?: string | null;
  orderable?: boolean | null;
  blockedReason?: string | null;
  [key: string]: unknown;
}

/** The answer of `artifact_brief`. */
export interface BriefReply {
  complete?: boolean | null;
  sections?: unknown[] | null;
  suggestions?: BriefSuggestion[] | null;
  [key: string]: unknown;
}

/** The audit of a report or of one compared company. */
export interface ReportAudit {
  model?: string | null;
  document?: string | null;
  research?: string | null;
  [key: string]: unknown;
}

/** The company-database record attached to a report. */
export interface EntityFacts {
  available?: boolean | null;
  provider?: string | null;
  source?: string | null;
  fields?: Record<string, unknown> | null;
  sections?: Record<string, unknown> | null;
  businessModel?: unknown;
  [key: string]: unknown;
}

/** One company of a comparison report. */
export interface ComparableResult {
  itemIndex?: number | null;
  name?: string | null;
  status?: string | null;
  summary?: string | null;
  research?: string | null;
  audit?: unknown;
  auditStatus?: string | null;
  [key: string]: unknown;
}

/** The `project_report` answer. */
export interface ReportDetail {
  uuid?: string | null;
  name?: string | null;
  status?: ReportStatus | null;
  markdown?: string | null;
  research?: string | null;
  audit?: unknown;
  auditStatus?: string | null;
  failureReason?: string | null;
  entityFacts?: EntityFacts | null;
  comparables?: ComparableResult[] | null;
  [key: string]: unknown;
}

/** The `link_preview` answer. */
export interface LinkPreview {
  url: string;
  host: string;
  title: string | null;
  description: string | null;
  site_name: string | null;
  note: string | null;
}

/** The card on file, as the wallet carries it. */
export interface SavedCard {
  brand?: string | null;
  last4?: string | null;
  expMonth?: number | null;
  expYear?: number | null;
}

/** The agent wallet (`billing_wallet`). */
export interface Wallet {
  balance: number;
  status: string;
  card: SavedCard | null;
  publishableKey: string;
  agentsRun?: number;
  [key: string]: unknown;
}

/** One plan of `billing_plans`; for "payg" `priceCents` is the price of one agent. */
export interface Plan {
  key: string;
  kind: string;
  name: string;
  priceCents: number;
  includedAgents: number;
}

export interface AgentsQuote {
  unitPriceCents: number;
  totalCents: number;
}

/** The client secret of a card payment or a card setup at the payment provider. */
export interface IntentReply {
  clientSecret: string;
}

/** A saved-card or overage charge: "succeeded", "requires_action", "no_card", or a failure. */
export interface ChargeResult {
  status: string;
  clientSecret?: string | null;
  message?: string | null;
}

export interface OveragePreview {
  previewId: string;
  unitPriceCents: number;
  totalCents: number;
}

export interface LedgerEntry {
  id: string;
  type: string;
  createdAt: string;
  deltaAgents: number;
  amountCents: number | null;
  balanceAfter: number;
  description: string;
  item: string | null;
  report: { name: string } | null;
  project: { uuid: string; name: string } | null;
  hasReceipt: boolean;
}

export interface LedgerPage {
  entries: LedgerEntry[];
  nextCursor: string | null;
}

export interface ReceiptLink {
  url: string;
}

/** One piece of news a monitor found: an entry of a `Monitor`'s `recentEvents`. */
export interface MonitorEvent {
  uuid: string;
  eventDate?: string | null;
  content?: string | null;
  confidence?: string | null;
  reasoning?: string | null;
  citations?: { url: string; title?: string | null }[] | null;
  [key: string]: unknown;
}

/** One entry of the `project_monitors` answer's `items`. */
export interface Monitor {
  status?: string | null;
  recentEvents?: MonitorEvent[] | null;
  [key: string]: unknown;
}

/** One entry of the `reports_active` answer's `items`: a research report still running. */
export interface ActiveReport {
  reportUuid: string;
  projectUuid: string;
  name: string;
  projectName: string;
}

/** One passage an answer of the project chat cites. */
export interface ChatCitation {
  documentCuid?: string | null;
  title: string;
  citedText?: string | null;
  [key: string]: unknown;
}

/** A research product an answer recommends. */
export interface RecommendedProduct {
  sku: string;
  name: string;
  focus?: string | null;
  [key: string]: unknown;
}

/** A document an answer suggests writing. */
export interface ChatSuggestedDocument {
  templateSku: string;
  templateName?: string | null;
  context?: string | null;
  [key: string]: unknown;
}

/** One turn of a project's chat. */
export interface ChatTurn {
  cuid: string;
  role: "user" | "assistant" | string;
  content: string;
  citations?: ChatCitation[] | null;
  errorMessage?: string | null;
  createdAt?: string | null;
  recommendedProducts?: RecommendedProduct[] | null;
  suggestedDocument?: ChatSuggestedDocument | null;
  model?: unknown;
  retrievedCount?: unknown;
  [key: string]: unknown;
}

/** A research product attached to a project. */
export interface ProjectProduct {
  cuid: string;
  sku: string;
  name: string;
  why?: string | null;
  status: "intended" | "running" | "completed" | "failed" | string;
  [key: string]: unknown;
}

/** The answer of `project_run`. */
export interface RunStart {
  ok: boolean;
  agentsShort?: number | null;
  products?: { sku: string; status: string; reportUuid: string }[] | null;
  [key: string]: unknown;
}

/** One recommended research product in the new-project interview's answer. */
export interface IntakeRecommendation {
  sku: string;
  name: string;
  why?: string | null;
  prefill?: Record<string, unknown> | null;
  fromCents?: number | null;
  orderable?: boolean | null;
  blockedReason?: string | null;
  type?: string | null;
  variablePrice?: boolean | null;
  [key: string]: unknown;
}

/** The answer of `project_interview`. */
export interface IntakeTurn {
  kind?: string | null;
  transcript?: string[] | null;
  text?: string | null;
  subjectKind?: string | null;
  subjectName?: string | null;
  subjectDomain?: string | null;
  projectTitle?: string | null;
  rationale?: string | null;
  recommendations?: IntakeRecommendation[] | null;
  [key: string]: unknown;
}

/** One product of the `catalogue_list` answer's `products`. */
export interface CatalogueProduct {
  cuid?: string | null;
  sku: string;
  name: string;
  description?: string | null;
  type?: string | null;
  fromCents?: number | null;
  variablePrice?: boolean | null;
  orderable?: boolean | null;
  blockedReason?: string | null;
  isPublic?: boolean | null;
  isRegistryAnchored?: boolean | null;
  anchorKind?: string | null;
  stages?: (string | CatalogueStage)[] | null;
  entryFields?: CatalogueEntryField[] | null;
  [key: string]: unknown;
}

/** One step of an entity lookup's work, as the "entity:resolve-activity" event and the answer's trace carry it. */
export interface ResolveActivity {
  detail?: string | null;
  summary?: string | null;
  [key: string]: unknown;
}

/** One field of a resolved company: its value and where the value came from. */
export interface ResolvedField {
  value?: string | null;
  source?: string | null;
  note?: string | null;
  warn?: string | null;
  [key: string]: unknown;
}

/** The company an entity lookup settled on, sent on whole with the new project. */
export interface ResolvedCompany {
  fields?: Record<string, ResolvedField | null | undefined> | null;
  description?: string | null;
  registryBacked?: boolean | null;
  warnings?: string[] | null;
  unresolved?: string[] | null;
  secondaryListings?: { ticker?: string | null; mic?: string | null; kind?: string | null }[] | null;
  [key: string]: unknown;
}

/** One company offered when a lookup found several. */
export interface ResolveCandidate {
  uuid: string;
  name: string;
  website?: string | null;
  productCategory?: string | null;
  [key: string]: unknown;
}

/** The answer of `resolve_entity`. */
export interface ResolveReply {
  trace?: ResolveActivity[] | null;
  status?: string | null;
  question?: { found?: string | null; why?: string | null; ask?: string | null; shortcuts?: string[] | null } | string | null;
  candidates?: ResolveCandidate[] | null;
  candidate?: ResolvedCompany | null;
  state?: string | null;
  reason?: string | null;
  [key: string]: unknown;
}

/** One input a product needs, as `project_run_preflight` describes it. */
export interface PreflightField {
  name: string;
  resolved?: boolean | null;
  value?: string | null;
  required?: boolean | null;
  description?: string | null;
}

/** The answer of `project_run_preflight`. */
export interface RunPreflight {
  fields?: PreflightField[] | null;
  orderable?: boolean | null;
  blockedReason?: string | null;
  hasSelectionGate?: boolean | null;
}

export interface GateCandidate {
  name: string;
  directness?: string | null;
  basisForInclusion?: string | null;
}

export interface GateExclusion {
  name: string;
  reason?: string | null;
}

/** The answer of `project_run_gate`: the comparable set proposed for review. */
export interface SelectionGate {
  candidates?: GateCandidate[] | null;
  exclusions?: GateExclusion[] | null;
  coverageNote?: string | null;
  listIsPartial?: boolean | null;
}

/** The answer of `validate_fan_out_candidate`; an accepted one is sent back whole. */
export interface CandidateCheck {
  ok?: boolean | null;
  reason?: string | null;
  name?: string | null;
  domain?: string | null;
  whatTheyDo?: string | null;
  [key: string]: unknown;
}

export interface CatalogueStage {
  name?: string | null;
  type?: string | null;
}

export interface CatalogueEntryField {
  name: string;
  required?: boolean | null;
  description?: string | null;
}

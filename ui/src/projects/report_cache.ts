// The page's local copy of research reports and of each project's report list,
// kept in the web view's local storage. Every operation is synchronous and
// never throws: a storage failure is swallowed.
import { REPORT_LISTS } from "../native/command_bindings";
import { object_list, read_lists } from "../native/read_lists";
import type { ReportDetail, ReportListItem } from "../native/records";

const REPORT_PREFIX = "vaxel.report.";
const INDEX_KEY = "vaxel.report.index";
/** Total size of the cached report texts, in UTF-16 code units. */
export const REPORT_CACHE_BOUND = 2_000_000;

export interface ReportCacheEntry {
  key: string;
  /** The stored JSON text's length in UTF-16 code units. */
  bytes: number;
  /** Milliseconds since the epoch of the last save or read. */
  readAt: number;
}

const report_key = (reportUuid: string) => REPORT_PREFIX + reportUuid;
const list_key = (projectUuid: string) => `vaxel.reports.${projectUuid}`;

const is_entry = (value: unknown): value is ReportCacheEntry => {
  const entry = value as ReportCacheEntry | null;
  return (
    typeof entry === "object" &&
    entry !== null &&
    typeof entry.key === "string" &&
    Number.isFinite(entry.bytes) &&
    Number.isFinite(entry.readAt)
  );
};

/** The stored index: null when missing, "malformed" when it is not a list of entries. */
function load_index(): ReportCacheEntry[] | null | "malformed" {
  try {
    const text = localStorage.getItem(INDEX_KEY);
    if (text === null) return null;
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.every(is_entry) ? value : "malformed";
  } catch {
    return "malformed";
  }
}

function store(key: string, text: string): boolean {
  try {
    localStorage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

function remove(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // storage unavailable
  }
}

/** The cached reports, oldest save or read first; empty when missing or not readable. */
export function read_report_index(): ReportCacheEntry[] {
  const index = load_index();
  return Array.isArray(index) ? index : [];
}

/** Writes the index; answers whether it was stored (callers may ignore it). */
export function write_report_index(entries: readonly ReportCacheEntry[]): boolean {
  return store(INDEX_KEY, JSON.stringify(entries));
}

/**
 * Removes every cached report text and the index; report lists
 * ("vaxel.reports.…") stay. Texts the index lost track of go too.
 */
export function clear_report_cache(): void {
  try {
    for (const entry of read_report_index()) localStorage.removeItem(entry.key);
    localStorage.removeItem(INDEX_KEY);
    const strays: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.startsWith(REPORT_PREFIX)) strays.push(key);
    }
    for (const key of strays) localStorage.removeItem(key);
  } catch {
    // storage unavailable: stop here
  }
}

/** The cached report, or null; a hit counts as use for eviction. */
export function read_cached_report(reportUuid: string): ReportDetail | null {
  const key = report_key(reportUuid);
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return null;
  }
  if (text === null) return null;
  const entries = read_report_index();
  const entry = entries.find((e) => e.key === key);
  if (entry) {
    entry.readAt = Date.now();
    write_report_index(entries);
  }
  try {
    const report: unknown = JSON.parse(text);
    return typeof report === "object" && report !== null ? read_lists<ReportDetail>(report, REPORT_LISTS) : null;
  } catch {
    return null;
  }
}

/** Only finished, audited reports are kept. */
function is_cacheable(report: ReportDetail | null | undefined): report is ReportDetail & { uuid: string } {
  return (
    typeof report === "object" &&
    report !== null &&
    report.status === "complete" &&
    report.auditStatus !== "pending" &&
    report.auditStatus !== "running" &&
    typeof report.uuid === "string" &&
    report.uuid !== ""
  );
}

/** Keeps a finished report, evicting the least recently read others past the bound. */
export function save_cached_report(report: ReportDetail | null | undefined): void {
  if (!is_cacheable(report)) return;
  const key = report_key(report.uuid);
  const text = JSON.stringify(report);
  // An index that cannot be trusted would leave texts nobody evicts.
  if (load_index() === "malformed") clear_report_cache();
  const entries = read_report_index().filter((e) => e.key !== key);
  entries.push({ key, bytes: text.length, readAt: Date.now() });
  entries.sort((a, b) => a.readAt - b.readAt);
  let total = entries.reduce((sum, e) => sum + e.bytes, 0);
  // The report being saved is never the one evicted, even when a clock change
  // sorts it first.
  while (total > REPORT_CACHE_BOUND && entries.length > 1) {
    const oldest = entries.findIndex((e) => e.key !== key);
    const [evicted] = entries.splice(oldest, 1);
    total -= evicted.bytes;
    remove(evicted.key);
  }
  if (!store(key, text)) {
    clear_report_cache();
    return;
  }
  if (!write_report_index(entries)) {
    remove(key);
    clear_report_cache();
  }
}

export function forget_cached_report(reportUuid: string): void {
  const key = report_key(reportUuid);
  remove(key);
  write_report_index(read_report_index().filter((e) => e.key !== key));
}

/**
 * The project's report list as last received, or null when missing, unparsable
 * or not a list; items that are not objects are left out.
 */
export function read_cached_report_list(projectUuid: string): ReportListItem[] | null {
  try {
    return object_list<ReportListItem>(JSON.parse(localStorage.getItem(list_key(projectUuid)) ?? "null")) ?? null;
  } catch {
    return null;
  }
}

/** Keeps the project's report list; when the write fails, clears the report cache instead. */
export function save_cached_report_list(projectUuid: string, items: readonly ReportListItem[]): void {
  if (!store(list_key(projectUuid), JSON.stringify(items))) clear_report_cache();
}

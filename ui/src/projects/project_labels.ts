// How a project reads in the list, the pinned cards and the details drawer.
import { greatest_text_first } from "./text_order";
import type { ProjectEntity, ProjectListItem, ProjectVectorStore } from "../native/records";
import { own_entry } from "../kit/own_entry";

const LISTING_STATUS_LABELS: Record<string, string> = {
  subsidiary: "A subsidiary of another company",
  private: "Privately held",
};

/** The ownership line of a project's primary entity. */
export function listing_label(entity: ProjectEntity | null | undefined): string {
  if (!entity) return "Not established";
  const listing = entity.listing;
  if (listing?.status === "public") {
    return listing.exchangeMic ? `Publicly listed on ${listing.exchangeMic}` : "Publicly listed";
  }
  const by_status = own_entry(LISTING_STATUS_LABELS, listing?.status);
  if (by_status !== undefined) return by_status;
  if (entity.isPublicFiler === true) return "Publicly listed";
  if (entity.isPublicFiler === false) return "Privately held";
  return "Not established";
}

const SEARCH_INDEX_LABELS: Record<string, string> = {
  ready: "Ready",
  creating: "Building",
  error: "Failed — will retry",
};

/** The state of a project's search index, or null when it has none. */
export function search_index_label(store: ProjectVectorStore | null | undefined): string | null {
  if (!store) return null;
  if (store.desiredState === "absent") return "Being removed";
  return own_entry(SEARCH_INDEX_LABELS, store.status) ?? "Queued";
}

/** Newest first by the creation time's text (code units); no time counts as "" and comes last. */
export const order_by_created = (projects: readonly ProjectListItem[]): ProjectListItem[] =>
  [...projects].sort(greatest_text_first((project) => project.createdAt));

function local_date(text: string | null | undefined, options: Intl.DateTimeFormatOptions): string {
  if (typeof text !== "string" || text === "") return "—";
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? "—" : date.toLocaleString(undefined, options);
}

/** The list's creation date: "Dec 17, 2026" in the user's locale. */
export const added_date = (createdAt: string | null | undefined) =>
  local_date(createdAt, { year: "numeric", month: "short", day: "numeric" });

/** The drawer's creation time: "December 17, 2026 at 9:05 AM" in the user's locale. */
export const date_run = (createdAt: string | null | undefined) =>
  local_date(createdAt, { year: "numeric", month: "long", day: "numeric", hour: "numeric", minute: "2-digit" });

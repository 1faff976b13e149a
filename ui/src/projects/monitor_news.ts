// The monitors popover's rules: its two storage keys, the event order and the
// icon address of a cited site.
import { greatest_text_first } from "./text_order";
import type { Monitor, MonitorEvent } from "../native/records";
import { MONITOR_LISTS } from "../native/command_bindings";
import { object_list } from "../native/read_lists";

const cache_key = (projectUuid: string) => `vaxel.monitors.${projectUuid}`;
const seen_key = (projectUuid: string) => `vaxel.monitors.seen.${projectUuid}`;

/** The last stored answer; none when missing, unreadable or not a list. */
export function read_cached_monitors(projectUuid: string): Monitor[] | null {
  try {
    const text = window.localStorage.getItem(cache_key(projectUuid));
    if (text === null) return null;
    return object_list<Monitor>(JSON.parse(text), MONITOR_LISTS) ?? null;
  } catch {
    return null;
  }
}

/** Stores the answer without the monitors still being set up; a failed write leaves no stale copy. */
export function save_cached_monitors(projectUuid: string, monitors: readonly Monitor[]): void {
  try {
    window.localStorage.setItem(
      cache_key(projectUuid),
      JSON.stringify(monitors.filter((m) => m.status !== "creating")),
    );
  } catch {
    try {
      window.localStorage.removeItem(cache_key(projectUuid));
    } catch {
      // Nothing more can be done; the next visit starts from "Loading…".
    }
  }
}

export function read_seen_marker(projectUuid: string): string | null {
  try {
    return window.localStorage.getItem(seen_key(projectUuid));
  } catch {
    return null;
  }
}

export function save_seen_marker(projectUuid: string, uuid: string): void {
  try {
    window.localStorage.setItem(seen_key(projectUuid), uuid);
  } catch {
    // The dot comes back on the next visit; nothing else depends on it.
  }
}

/** Every monitor's events, newest eventDate text first; equal dates keep the answer's order. */
export function flatten_monitor_events(monitors: readonly Monitor[] | null): MonitorEvent[] | null {
  if (monitors === null) return null;
  const events = monitors.flatMap((m) => m.recentEvents ?? []);
  return events.sort(greatest_text_first((event) => event.eventDate));
}

/** The host of a cited address as shown, or the whole text when it is not an address. */
export function cited_host(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

/**
 * The icon of the cited site at the favicon service. The host is encoded as
 * one path segment, so no text can reshape the address ("/", "?", "#").
 */
export function favicon_url(url: string): string {
  return `${__FAVICON_SERVICE__}/ip3/${encodeURIComponent(cited_host(url))}.ico`;
}

// The page's wrappers of the window shell's plug-ins: the updater, process
// restart, system notifications and the file-open picker. Each one is a
// direct call of a "plugin:…" command that the page's permissions admit.
import { invoke_command, register_handler, unregister_handler } from "./ipc";

// ---- updater ----

/** What the updater's check answers when a newer release exists. */
export interface UpdateMetadata {
  rid: number;
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** An offered release, to be downloaded and installed. */
export class Update {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly date?: string;
  readonly body?: string;

  constructor(metadata: UpdateMetadata) {
    this.rid = metadata.rid;
    this.version = metadata.version;
    this.currentVersion = metadata.currentVersion;
    this.date = metadata.date;
    this.body = metadata.body;
  }

  /**
   * Downloads, verifies and installs the release. Progress events arrive on
   * a channel of their own; the promise settles when the installation is
   * done or has failed.
   */
  async download_and_install(on_event?: (event: DownloadEvent) => void): Promise<void> {
    const channel = register_handler((message) => on_event?.(message as DownloadEvent));
    try {
      await invoke_command<null>("plugin:updater|download_and_install", { rid: this.rid, onEvent: channel });
    } finally {
      unregister_handler(channel);
    }
  }
}

/** The newest release when it is newer than this program, else null. */
export async function check_update(): Promise<Update | null> {
  const metadata = await invoke_command<UpdateMetadata | null>("plugin:updater|check", {});
  return metadata ? new Update(metadata) : null;
}

// ---- process ----

/** Starts the program afresh; the page goes away with it. */
export function restart(): Promise<void> {
  return invoke_command<void>("plugin:process|restart", {});
}

// ---- notifications ----

/** The page's own notification permission once decided, else the plug-in's answer. */
export async function is_permission_granted(): Promise<boolean> {
  const page = typeof window !== "undefined" ? window.Notification : undefined;
  if (page && page.permission !== "default") return page.permission === "granted";
  return invoke_command<boolean>("plugin:notification|is_permission_granted", {});
}

export function request_permission(): Promise<string> {
  return invoke_command<string>("plugin:notification|request_permission", {});
}

export interface NotificationOptions {
  title: string;
  body?: string;
}

/** Shows a system notification; rejects when the desktop could not show it. */
export function send_notification(options: NotificationOptions): Promise<void> {
  return invoke_command<void>("plugin:notification|notify", { options });
}

// ---- file-open picker ----

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  filters?: DialogFilter[];
  title?: string;
  defaultPath?: string;
}

/** The picked paths (a list when `multiple`), one path, or null when nothing was picked. */
export function open_file_dialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke_command<string | string[] | null>("plugin:dialog|open", { options });
}

// The one project_chat call of the page. Its stream events carry no
// identifier and the native call runs on after the screen that sent it has
// closed or moved to another project, so every chat screen is busy while it
// runs, and only the screen that sent it takes its events.
import { useSyncExternalStore } from "react";
import { project_chat } from "../native/command_bindings";

export interface RunningChat {
  projectUuid: string;
  /** The screen that sent the question. */
  owner: object;
}

let running: RunningChat | null = null;
const watchers = new Set<() => void>();
const settle_handlers = new Set<(finished: RunningChat) => void>();

function watch(on_change: () => void): () => void {
  watchers.add(on_change);
  return () => watchers.delete(on_change);
}

export function running_chat(): RunningChat | null {
  return running;
}

/** The running call, re-rendering whenever it starts or settles. */
export function use_running_chat(): RunningChat | null {
  return useSyncExternalStore(watch, running_chat);
}

/** Hears each call settling, success or failure. */
export function listen_chat_settled(handler: (finished: RunningChat) => void): () => void {
  settle_handlers.add(handler);
  return () => settle_handlers.delete(handler);
}

/** Asks one question; refused while another is running. */
export async function run_project_chat(owner: object, projectUuid: string, message: string): Promise<unknown> {
  if (running) throw new Error("another question is still being answered");
  const mine: RunningChat = { projectUuid, owner };
  running = mine;
  watchers.forEach((w) => w());
  try {
    return await project_chat(projectUuid, message);
  } finally {
    running = null;
    watchers.forEach((w) => w());
    settle_handlers.forEach((h) => h(mine));
  }
}

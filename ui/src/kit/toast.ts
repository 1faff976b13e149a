// The toasts the screens raise: one line of text, success or error. The
// toaster shows them; a toast raised while no toaster is mounted is dropped.

export type ToastKind = "success" | "error";

export interface ToastEntry {
  id: number;
  kind: ToastKind;
  title: string;
}

type Listener = (entry: ToastEntry) => void;

const listeners = new Set<Listener>();
let last_id = 0;

function raise(kind: ToastKind, title: string) {
  const entry = { id: ++last_id, kind, title };
  for (const listener of listeners) listener(entry);
}

export const toast = {
  success: (title: string) => raise("success", title),
  error: (title: string) => raise("error", title),
};

/** Calls `listener` with each toast raised from now on; gives the function that stops it. */
export function subscribe_toasts(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

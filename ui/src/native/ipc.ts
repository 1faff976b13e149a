// The page's side of the native bridge. Calls travel as POST requests on the
// ipc: scheme; events arrive when the native side evaluates
// window.__VAXEL_IPC__.deliver(...) in the page.

export type CommandArgs = Record<string, unknown>;

export interface NativeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T = unknown> = (event: NativeEvent<T>) => void;
export type Unsubscribe = () => Promise<void>;

interface EventDelivery {
  event: string;
  payload: unknown;
  targets: { handler: number; id: number }[];
}

interface ChannelDelivery {
  channel: number;
  message: unknown;
}

type Delivery = EventDelivery | ChannelDelivery;

type HandlerFn = (value: unknown) => void;

const handlers = new Map<number, HandlerFn>();
let next_handler_id = 1;

/** Registers a page handler and returns its numeric id (positive, fits 32 bits). */
export function register_handler(fn: HandlerFn): number {
  const id = next_handler_id;
  next_handler_id = next_handler_id >= 0xffffffff ? 1 : next_handler_id + 1;
  handlers.set(id, fn);
  return id;
}

export function unregister_handler(id: number): void {
  handlers.delete(id);
}

// Several deliveries arrive in one script; a listener that throws must not
// stop the ones after it, so its error is reported on its own.
function call_handler(fn: HandlerFn | undefined, value: unknown): void {
  if (!fn) return;
  try {
    fn(value);
  } catch (error) {
    setTimeout(() => {
      throw error;
    });
  }
}

function deliver(message: Delivery): void {
  if ("channel" in message) {
    call_handler(handlers.get(message.channel), message.message);
    return;
  }
  for (const target of message.targets ?? []) {
    // Looked up per target: a callback may unsubscribe another listener.
    call_handler(handlers.get(target.handler), { event: message.event, id: target.id, payload: message.payload });
  }
}

declare global {
  interface Window {
    __VAXEL_IPC__?: { deliver: (message: Delivery) => void };
  }
}

if (typeof window !== "undefined") {
  window.__VAXEL_IPC__ = { deliver };
}

const IPC_BASE = "ipc://localhost/";

async function post_command(name: string, args: CommandArgs): Promise<unknown> {
  const response = await fetch(IPC_BASE + encodeURIComponent(name), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (response.status === 200) return JSON.parse(text);
  if (response.status === 400) throw parse_error_text(text);
  throw `IPC call ${name} failed with HTTP status ${response.status}`;
}

function parse_error_text(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export type Transport = (name: string, args: CommandArgs) => Promise<unknown>;

let transport: Transport = post_command;

/** Tests replace the transport with a fake; the page never does. */
export function set_transport(next: Transport | null): void {
  transport = next ?? post_command;
}

/** Calls a native command; the promise settles exactly as the native side answers. */
export function invoke_command<T = unknown>(name: string, args: CommandArgs = {}): Promise<T> {
  return transport(name, args) as Promise<T>;
}

/**
 * Subscribes to a native event. Resolves, once the native side has accepted,
 * to the unsubscribe function, which drops the page's registration at once
 * and then asks the native side to stop delivering.
 */
export async function listen_event<T = unknown>(
  name: string,
  callback: EventCallback<T>,
): Promise<Unsubscribe> {
  const handler = register_handler(callback as HandlerFn);
  let event_id: number;
  try {
    event_id = await invoke_command<number>("plugin:event|listen", {
      event: name,
      target: { kind: "Any" },
      handler,
    });
  } catch (error) {
    unregister_handler(handler);
    throw error;
  }
  return () => {
    unregister_handler(handler);
    return invoke_command<void>("plugin:event|unlisten", { event: name, eventId: event_id });
  };
}

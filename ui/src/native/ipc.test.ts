import { describe, expect, it, vi } from "vitest";
import { invoke_command, listen_event } from "./ipc";
import { install_fake_native, flush } from "../test/fake_native";

function fake_fetch(status: number, body: string) {
  const fetch = vi.fn(async (_url: string, _init: RequestInit) => new Response(body, { status }));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

describe("invoke_command over the ipc scheme", () => {
  it("posts the JSON arguments to the encoded command name and resolves with the parsed reply", async () => {
    const fetch = fake_fetch(200, '{"signedIn":true,"expiresAt":null}');
    await expect(invoke_command("plugin:event|listen", { a: 1 })).resolves.toEqual({ signedIn: true, expiresAt: null });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe("ipc://localhost/plugin%3Aevent%7Clisten");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ "Content-Type": "application/json" });
    expect(init.body).toBe('{"a":1}');
    vi.unstubAllGlobals();
  });

  it("sends an empty object when no arguments are given", async () => {
    const fetch = fake_fetch(200, "null");
    await expect(invoke_command("auth_status")).resolves.toBeNull();
    expect(fetch.mock.calls[0][1].body).toBe("{}");
    vi.unstubAllGlobals();
  });

  it("rejects with the native error text of a 400 answer", async () => {
    fake_fetch(400, JSON.stringify("Command nope not found"));
    await expect(invoke_command("nope")).rejects.toBe("Command nope not found");
    vi.unstubAllGlobals();
  });

  it("rejects when the call cannot be delivered", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Load failed"))));
    await expect(invoke_command("auth_status")).rejects.toBeInstanceOf(TypeError);
    vi.unstubAllGlobals();
  });
});

describe("listen_event", () => {
  it("subscribes for any target and hands each delivery to the callback", async () => {
    const native = install_fake_native();
    const seen: unknown[] = [];
    await listen_event("auth:error", (e) => seen.push(e));
    const listen = native.calls.find((c) => c.name === "plugin:event|listen")!;
    expect(listen.args).toEqual({ event: "auth:error", target: { kind: "Any" }, handler: expect.any(Number) });
    native.emit("auth:error", "Session expired");
    expect(seen).toEqual([{ event: "auth:error", id: native.subscriptions[0].id, payload: "Session expired" }]);
  });

  it("stops the callback at once on unsubscribe, before the native side confirms", async () => {
    const native = install_fake_native();
    const seen: unknown[] = [];
    const unsubscribe = await listen_event("auth:changed", (e) => seen.push(e.payload));
    const subscription = native.subscriptions[0];
    // Hold the native unlisten so deliveries still name our handler.
    let confirm!: () => void;
    const { set_transport } = await import("./ipc");
    set_transport((name) =>
      name === "plugin:event|unlisten" ? new Promise((resolve) => (confirm = () => resolve(null))) : Promise.resolve(null),
    );
    const done = unsubscribe();
    window.__VAXEL_IPC__!.deliver({
      event: "auth:changed",
      payload: { signedIn: true },
      targets: [{ handler: subscription.handler, id: subscription.id }],
    });
    expect(seen).toEqual([]);
    confirm();
    await expect(done).resolves.toBeNull();
  });

  it("asks native to stop with the event name and the subscription id", async () => {
    const native = install_fake_native();
    const unsubscribe = await listen_event("project:chat-delta", () => {});
    const id = native.subscriptions[0].id;
    await unsubscribe();
    expect(native.calls.at(-1)).toEqual({ name: "plugin:event|unlisten", args: { event: "project:chat-delta", eventId: id } });
  });

  it("rejects when the native side refuses the subscription, leaving nothing registered", async () => {
    const { set_transport } = await import("./ipc");
    let handler = 0;
    set_transport(async (_name, args) => {
      handler = args.handler as number;
      throw "Command plugin:event|listen not allowed by ACL";
    });
    const callback = vi.fn();
    await expect(listen_event("auth:error", callback)).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    window.__VAXEL_IPC__!.deliver({ event: "auth:error", payload: "x", targets: [{ handler, id: 1 }] });
    await flush();
    expect(callback).not.toHaveBeenCalled();
  });

  it("hands a burst delivered in one script to every listener in order, each once, past a listener that throws", async () => {
    const { register_handler } = await import("./ipc");
    vi.useFakeTimers();
    const seen: string[] = [];
    const first = register_handler((e) => seen.push(`first:${(e as { payload: number }).payload}`));
    const failing = register_handler((e) => {
      if ((e as { payload: number }).payload === 1) throw new Error("listener failed");
    });
    const last = register_handler((e) => seen.push(`last:${(e as { payload: number }).payload}`));
    const targets = [first, failing, last].map((handler, i) => ({ handler, id: i + 1 }));
    // What the native side evaluates for one main-loop turn: one statement per delivery.
    const script = [0, 1, 2]
      .map((i) => `window.__VAXEL_IPC__.deliver(${JSON.stringify({ event: "project:chat-delta", payload: i, targets })})`)
      .join(";\n");
    new Function(script)();
    expect(seen).toEqual(["first:0", "last:0", "first:1", "last:1", "first:2", "last:2"]);
    // The failure is still reported, on its own turn.
    expect(() => vi.runAllTimers()).toThrow("listener failed");
    vi.useRealTimers();
  });

  it("delivers channel messages to the handler named by the channel", async () => {
    const { register_handler, unregister_handler } = await import("./ipc");
    const got: unknown[] = [];
    const id = register_handler((m) => got.push(m));
    window.__VAXEL_IPC__!.deliver({ channel: id, message: { event: "Progress", data: { chunkLength: 10 } } });
    unregister_handler(id);
    window.__VAXEL_IPC__!.deliver({ channel: id, message: "late" });
    expect(got).toEqual([{ event: "Progress", data: { chunkLength: 10 } }]);
  });
});

// A stand-in for the native side: records every call, lets a test answer
// each one when it chooses, and delivers events through the page's real
// delivery entry point.
import { set_transport, type CommandArgs } from "../native/ipc";

interface Pending {
  name: string;
  args: CommandArgs;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

interface Subscription {
  event: string;
  handler: number;
  id: number;
}

export interface FakeNative {
  calls: { name: string; args: CommandArgs }[];
  /** Names of the calls made so far, event plumbing left out. */
  names(): string[];
  pending(name: string): number;
  /** Answers the oldest pending call of `name` (whose arguments satisfy `match`, when given). */
  answer(name: string, value: unknown, match?: (args: CommandArgs) => boolean): void;
  /** Answers the most recent pending call of `name`, for replies that overtake older ones. */
  answer_latest(name: string, value: unknown): void;
  /** Fails the most recent pending call of `name`. */
  fail_latest(name: string, error: unknown): void;
  fail(name: string, error: unknown, match?: (args: CommandArgs) => boolean): void;
  emit(event: string, payload: unknown): void;
  subscriptions: Subscription[];
  /** When set, listen requests wait until the test calls confirm_listens(). */
  hold_listens: boolean;
  confirm_listens(): void;
  /** Commands answered at once with a fixed value, without a pending entry. */
  auto: Map<string, (args: CommandArgs) => unknown>;
}

export function install_fake_native(): FakeNative {
  const queue: Pending[] = [];
  const held: (() => void)[] = [];
  let next_id = 100;
  const latest = (name: string) => {
    const index = queue.findLastIndex((p) => p.name === name);
    if (index < 0) throw new Error(`no pending call of ${name}`);
    return queue.splice(index, 1)[0];
  };
  const fake: FakeNative = {
    calls: [],
    subscriptions: [],
    hold_listens: false,
    auto: new Map(),
    names: () => fake.calls.map((c) => c.name).filter((n) => !n.startsWith("plugin:event|")),
    pending: (name) => queue.filter((p) => p.name === name).length,
    answer(name, value, match) {
      const index = queue.findIndex((p) => p.name === name && (!match || match(p.args)));
      if (index < 0) throw new Error(`no pending call of ${name}`);
      queue.splice(index, 1)[0].resolve(value);
    },
    answer_latest(name, value) {
      latest(name).resolve(value);
    },
    fail_latest(name, error) {
      latest(name).reject(error);
    },
    fail(name, error, match) {
      const index = queue.findIndex((p) => p.name === name && (!match || match(p.args)));
      if (index < 0) throw new Error(`no pending call of ${name}`);
      queue.splice(index, 1)[0].reject(error);
    },
    emit(event, payload) {
      const targets = fake.subscriptions.filter((s) => s.event === event).map((s) => ({ handler: s.handler, id: s.id }));
      window.__VAXEL_IPC__!.deliver({ event, payload, targets });
    },
    confirm_listens() {
      for (const go of held.splice(0)) go();
    },
  };
  set_transport((name, args) => {
    fake.calls.push({ name, args });
    if (name === "plugin:event|listen") {
      const subscribe = () => {
        const id = next_id++;
        fake.subscriptions.push({ event: args.event as string, handler: args.handler as number, id });
        return id;
      };
      if (!fake.hold_listens) return Promise.resolve(subscribe());
      return new Promise((resolve) => held.push(() => resolve(subscribe())));
    }
    if (name === "plugin:event|unlisten") {
      fake.subscriptions = fake.subscriptions.filter((s) => !(s.event === args.event && s.id === args.eventId));
      return Promise.resolve(null);
    }
    const auto = fake.auto.get(name);
    if (auto) return Promise.resolve(auto(args));
    return new Promise((resolve, reject) => queue.push({ name, args, resolve, reject }));
  });
  return fake;
}

/** Lets pending promise callbacks run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

import { describe, expect, it, vi } from "vitest";
import { CLOSE, StartsInFlight } from "./starts_in_flight";

/** A send whose reply the test gives when it chooses. */
function held_send() {
  let reply: (value: unknown) => void = () => {};
  const send = vi.fn(() => new Promise<unknown>((resolve) => (reply = resolve)));
  return { send, reply: (value: unknown) => reply(value) };
}

describe("the guard of billable starts", () => {
  it.each([
    { second: "the same product of the same project, while the first runs", project: "p-1", product: "sku-a", settled: false, sends: 1 },
    { second: "another product", project: "p-1", product: "sku-b", settled: false, sends: 2 },
    { second: "another project", project: "p-2", product: "sku-a", settled: false, sends: 2 },
    { second: "the same product once the first has settled", project: "p-1", product: "sku-a", settled: true, sends: 2 },
  ])("a second start of $second sends $sends in all", async ({ project, product, settled, sends }) => {
    const guard = new StartsInFlight<string>();
    const { send, reply } = held_send();
    const first = guard.run("p-1", "sku-a", "first", send, () => CLOSE);
    if (settled) {
      reply({ ok: true });
      await first.outcome;
    }
    const second = guard.run(project, product, "second", send, () => CLOSE);
    expect(send).toHaveBeenCalledTimes(sends);
    expect(second === first).toBe(sends === 1);
    expect(guard.get(project, product)).toBe(second);
  });

});

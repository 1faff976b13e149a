import { describe, expect, it } from "vitest";
import { ReplyOrder } from "./reply_order";

describe("ReplyOrder", () => {
  it("applies replies that arrive in order, and drops an older one that arrives late", () => {
    const order = new ReplyOrder();
    const first = order.next();
    const second = order.next();
    const third = order.next();
    expect(order.take(second)).toBe(true);
    expect(order.take(first)).toBe(false);
    expect(order.take(third)).toBe(true);
  });

  it("drops every reply in flight, and applies the next request's", () => {
    const order = new ReplyOrder();
    const stale = order.next();
    order.drop_pending();
    const fresh = order.next();
    expect(order.take(stale)).toBe(false);
    expect(order.take(fresh)).toBe(true);
  });
});

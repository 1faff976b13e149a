import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake_stripe } from "../test/fake_stripe";
import { complete_card_action, load_payment_provider, PROVIDER_LOAD_FAILED } from "./payment_provider";

vi.mock("./stripe_library", () => import("../test/fake_stripe"));

// Every answer here comes within the wait.
const on_time = (answer: Promise<string | null>) => answer;
const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

// The cache lives for the module's life: each test starts with a key of its own.
let n = 0;
let key: string;
beforeEach(() => {
  fake_stripe.reset();
  key = `pk_test_${++n}`;
});

describe("load_payment_provider", () => {
  it("loads a key once while no other key is used in between", async () => {
    const first = load_payment_provider(key);
    expect(load_payment_provider(key)).toBe(first);
    const stripe = fake_stripe.object();
    fake_stripe.settle(stripe);
    expect(await first).toBe(stripe);
    expect(load_payment_provider(key)).toBe(first);
    expect(fake_stripe.loads).toHaveLength(0);

    load_payment_provider(`${key}_other`);
    load_payment_provider(key);
    expect(fake_stripe.loads.map((l) => l.key)).toEqual([`${key}_other`, key]);
  });

  it.each([
    ["rejects", new Error("script failed to load")],
    ["gives null", null],
  ])("a load that %s gives null and the next use loads again", async (_label, outcome) => {
    const failed = load_payment_provider(key);
    fake_stripe.settle(outcome);
    expect(await failed).toBeNull();
    const retry = load_payment_provider(key);
    expect(retry).not.toBe(failed);
    expect(fake_stripe.loads.map((l) => l.key)).toEqual([key]);
  });
});

describe("complete_card_action", () => {
  it.each([
    ["succeeded", { paymentIntent: { status: "succeeded" } }, null],
    ["processing", { paymentIntent: { status: "processing" } }, null],
    ["still requiring action", { paymentIntent: { status: "requires_action" } }, "Your card couldn't be verified. Please try again or use a different payment method."],
    ["an error with a message", { error: { message: "Authentication failed." } }, "Authentication failed."],
    ["an error without a message", { error: {} }, "Your card couldn't be verified."],
  ])("a next action ending %s", async (_label, result, text) => {
    const stripe = fake_stripe.object();
    stripe.handleNextAction.mockResolvedValue(result);
    const outcome = complete_card_action(key, "pi_1_secret_x", on_time);
    await flush();
    fake_stripe.settle(stripe);
    expect(await outcome).toBe(text);
    expect(stripe.handleNextAction).toHaveBeenCalledWith({ clientSecret: "pi_1_secret_x" });
  });

  it("says the provider could not load", async () => {
    const outcome = complete_card_action(key, "pi_1_secret_x", on_time);
    fake_stripe.settle(new Error("offline"));
    expect(await outcome).toBe(PROVIDER_LOAD_FAILED);
  });
});

import { describe, expect, it } from "vitest";
import { agents_label, user_initials } from "./user_initials";

describe("user_initials", () => {
  it.each([
    { profile: { name: "alpha beta" }, initials: "AB" },
    { profile: { name: "alpha-beta_gamma" }, initials: "AG" },
    { profile: { name: null, email: "gamma.delta@example.test" }, initials: "GD" },
    { profile: { name: "solo" }, initials: "S" },
    { profile: { name: "  ada   lovelace  byron " }, initials: "AB" },
    { profile: { name: "x@y.z" }, initials: "X" },
    { profile: { name: "...", email: "e@x.test" }, initials: "?" },
    { profile: { name: null, email: null }, initials: "?" },
    { profile: null, initials: "?" },
    { profile: { name: "élan vital" }, initials: "ÉV" },
  ])("$profile gives $initials", ({ profile, initials }) => {
    expect(user_initials(profile)).toBe(initials);
  });
});

describe("agents_label", () => {
  it.each([
    { balance: 0, label: "0 agents" },
    { balance: 1, label: "1 agent" },
    { balance: 2, label: "2 agents" },
    { balance: 25, label: "25 agents" },
  ])("$balance reads $label", ({ balance, label }) => {
    expect(agents_label(balance)).toBe(label);
  });
});

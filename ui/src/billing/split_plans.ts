import type { Plan } from "../native/records";

/** The bundles in the service's order and the first pay-as-you-go plan. */
export function split_plans(plans: readonly Plan[]): { bundles: Plan[]; payg: Plan | null } {
  return {
    bundles: plans.filter((plan) => plan.kind === "bundle"),
    payg: plans.find((plan) => plan.kind === "payg") ?? null,
  };
}

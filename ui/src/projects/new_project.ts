// What the intake works out, and the three ways it hands a new project to the
// projects page: from a recommendation card, from a confirmed company card,
// and with the company exactly as the user typed it.
import type { ResolvedCompany } from "../native/records";
import { intake_entity } from "./intake_entity";

/** A research product the new project will start with. */
export interface PlannedProduct {
  sku: string;
  name: string;
  why: string | null;
  prefill: Record<string, unknown>;
  quotedCents: number | null;
}

/** What the last finished interview worked out. */
export interface IntakePlan {
  projectTitle: string | null;
  subjectKind: string | null;
  subjectName: string | null;
  subjectDomain: string | null;
  rationale: string | null;
  products: PlannedProduct[];
}

export interface OpeningRecommendation {
  rationale: string | null;
  recommendations: { sku: string; name: string; why: string | null }[];
}

/** What the intake hands to the projects page to create a project. */
export interface NewProject {
  name: string;
  subjectKind: string;
  entity: Record<string, unknown> | null;
  products: PlannedProduct[];
  openingRecommendation?: OpeningRecommendation;
}

const first_text = (...texts: (string | null | undefined)[]) => texts.find((t) => t != null && t !== "") ?? "";

function opening_recommendation(plan: IntakePlan): OpeningRecommendation {
  return {
    rationale: plan.rationale,
    recommendations: plan.products.map(({ sku, name, why }) => ({ sku, name, why })),
  };
}

/** "Start this project": the plan's products, each prefill a copy carrying the brief as its focus. */
export function project_from_recommendation(plan: IntakePlan, brief: string): NewProject {
  const focus = brief.trim();
  return {
    name: first_text(plan.projectTitle),
    subjectKind: first_text(plan.subjectKind),
    entity: null,
    products: plan.products.map((product) => (focus === "" ? product : { ...product, prefill: { ...product.prefill, focus } })),
  };
}

/** "Start Project" on a confirmed company. */
export function project_from_company(plan: IntakePlan, candidate: ResolvedCompany, root_input: string): NewProject {
  const display_name = candidate.fields?.displayName?.value;
  return {
    name: first_text(plan.projectTitle, display_name, root_input),
    subjectKind: "company",
    entity: intake_entity(candidate, root_input),
    products: [],
    openingRecommendation: opening_recommendation(plan),
  };
}

/** The company exactly as typed, when the lookup could not settle it. */
export function project_as_typed(plan: IntakePlan, root_input: string): NewProject {
  return {
    name: first_text(plan.projectTitle, root_input),
    subjectKind: "company",
    entity: { name: root_input, submittedName: root_input, source: "manual" },
    products: [],
    openingRecommendation: opening_recommendation(plan),
  };
}

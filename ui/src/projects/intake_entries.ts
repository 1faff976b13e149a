// The intake conversation's entries and the pure rules that make and change them.
import type {
  CatalogueProduct,
  IntakeRecommendation,
  IntakeTurn,
  ResolveActivity,
  ResolveCandidate,
  ResolvedCompany,
  ResolveReply,
} from "../native/records";
import type { IntakePlan, PlannedProduct } from "./new_project";

export type IntakeEntryBody =
  | { kind: "user"; text: string }
  | { kind: "agent"; text: string; shortcuts?: string[] }
  | { kind: "activity"; steps: ResolveActivity[] }
  | { kind: "recommendation"; projectTitle: string; recommendations: IntakeRecommendation[]; brief: string }
  | { kind: "candidates"; question: string; candidates: ResolveCandidate[] }
  | { kind: "result"; candidate: ResolvedCompany }
  | { kind: "error"; text: string };

export type IntakeEntry = IntakeEntryBody & { id: string };
export type RecommendationEntry = Extract<IntakeEntry, { kind: "recommendation" }>;

const text_or_null = (text: string | null | undefined) => (text == null ? null : text);

export function plan_from_turn(turn: IntakeTurn): IntakePlan {
  return {
    projectTitle: text_or_null(turn.projectTitle),
    subjectKind: text_or_null(turn.subjectKind),
    subjectName: text_or_null(turn.subjectName),
    subjectDomain: text_or_null(turn.subjectDomain),
    rationale: text_or_null(turn.rationale),
    products: (turn.recommendations ?? []).map((r) => ({
      sku: r.sku,
      name: r.name,
      why: r.why ? r.why : null,
      prefill: r.prefill ?? {},
      quotedCents: r.fromCents ?? null,
    })),
  };
}

/** An interview reply that the screen answers by itself: a question about a named company. */
export const asks_about_named_company = (turn: IntakeTurn) =>
  turn.kind === "question" && turn.subjectKind === "company" && !!turn.subjectName;

/** The text of a lookup's question: what it found, why it asks, and the question, blank lines between. */
export function question_text(question: { found?: string | null; why?: string | null; ask?: string | null }): string {
  return [question.found, question.why, question.ask].filter((part) => !!part).join("\n\n");
}

type Question = Exclude<ResolveReply["question"], string | null | undefined>;
const as_question = (q: ResolveReply["question"]): Question => (q && typeof q === "object" ? q : {});

/** Entries for one lookup answer, and the state to keep (undefined: keep the one held). */
export function entries_for_reply(reply: ResolveReply): { entries: IntakeEntryBody[]; state: unknown } {
  const entries: IntakeEntryBody[] = [];
  if (reply.trace && reply.trace.length > 0) entries.push({ kind: "activity", steps: reply.trace });
  const state = reply.state ?? null;
  switch (reply.status) {
    case "question": {
      const question = as_question(reply.question);
      entries.push({ kind: "agent", text: question_text(question), shortcuts: question.shortcuts ?? [] });
      return { entries, state };
    }
    case "ambiguous":
      entries.push({
        kind: "candidates",
        question: typeof reply.question === "string" ? reply.question : "",
        candidates: reply.candidates ?? [],
      });
      return { entries, state };
    case "resolved":
      entries.push({ kind: "result", candidate: reply.candidate ?? {} });
      return { entries, state };
    default:
      entries.push({ kind: "error", text: reply.reason ?? "" });
      return { entries, state: undefined };
  }
}

/** Takes the product of `sku` out of every recommendation entry and out of the plan. */
export function remove_agent(entries: IntakeEntry[], plan: IntakePlan | null, sku: string) {
  return {
    entries: entries.map((e) =>
      e.kind === "recommendation" ? { ...e, recommendations: e.recommendations.filter((r) => r.sku !== sku) } : e,
    ),
    plan: plan && { ...plan, products: plan.products.filter((p) => p.sku !== sku) },
  };
}

/** Appends the chosen catalogue products that are not there yet to every recommendation entry and to the plan. */
export function add_agents(entries: IntakeEntry[], plan: IntakePlan | null, chosen: CatalogueProduct[]) {
  const append = <T extends { sku: string }>(list: T[], make: (p: CatalogueProduct) => T) => [
    ...list,
    ...chosen.filter((p) => !list.some((item) => item.sku === p.sku)).map(make),
  ];
  return {
    entries: entries.map((e) =>
      e.kind === "recommendation"
        ? {
            ...e,
            recommendations: append(e.recommendations, (p) => ({
              sku: p.sku,
              name: p.name,
              type: p.type,
              why: "",
              fromCents: p.fromCents,
              variablePrice: p.variablePrice,
              orderable: p.orderable,
              blockedReason: p.blockedReason,
              prefill: {},
            })),
          }
        : e,
    ),
    plan: plan && {
      ...plan,
      products: append<PlannedProduct>(plan.products, (p) => ({
        sku: p.sku,
        name: p.name,
        why: null,
        prefill: {},
        quotedCents: p.fromCents ?? null,
      })),
    },
  };
}

/** The brief of the last recommendation entry. */
export function last_brief(entries: IntakeEntry[]): string {
  const last = entries.findLast((e): e is RecommendationEntry => e.kind === "recommendation");
  return last?.brief ?? "";
}

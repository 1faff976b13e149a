import type { ProjectProduct } from "../native/records";

/** What an empty chat shows instead of turns, the first that applies. */
export type ChatEmptyState =
  | { kind: "running" }
  | { kind: "finished"; completed: number }
  | { kind: "start"; runnable: ProjectProduct[] };

export const is_runnable = (product: ProjectProduct) => product.status === "intended" || product.status === "failed";

export function choose_empty_state(products: readonly ProjectProduct[], researchStarted: boolean): ChatEmptyState {
  if (researchStarted || products.some((p) => p.status === "running")) return { kind: "running" };
  const completed = products.filter((p) => p.status === "completed").length;
  if (completed > 0) return { kind: "finished", completed };
  return { kind: "start", runnable: products.filter(is_runnable) };
}

/** The line shown while an answer has no text yet. */
export function retrieval_line(projectName: string, retrieval: number | null): string {
  if (retrieval === null) return `Digging through ${projectName}'s material…`;
  if (retrieval === 0) return "Nothing on file for that — working out what to say…";
  return `Found ${retrieval} ${retrieval === 1 ? "passage" : "passages"} — writing it up…`;
}

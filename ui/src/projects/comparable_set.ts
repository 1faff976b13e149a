// The comparable set as the review dialog edits it: which names are kept (in
// the order they were kept), the companies the user added, and what is shown
// and sent when the set is confirmed.
import type { CandidateCheck, SelectionGate } from "../native/records";

/** A kept name is dropped; any other is kept, after the names kept before it. */
export function toggle_kept(kept: readonly string[], name: string): string[] {
  return kept.includes(name) ? kept.filter((n) => n !== name) : [...kept, name];
}

/** The confirm step's list: kept candidates, then kept exclusions, each in the set's order, then the added companies. */
export function confirm_names(gate: SelectionGate, kept: readonly string[], added: readonly CandidateCheck[]): string[] {
  const keep = new Set(kept);
  const kept_of = (list: readonly { name: string }[] | null | undefined) =>
    (list ?? []).map((entry) => entry.name).filter((name) => keep.has(name));
  return [...kept_of(gate.candidates), ...kept_of(gate.exclusions), ...added.map((company) => company.name ?? "")];
}

export const companies_text = (count: number) => `${count} ${count === 1 ? "company" : "companies"}`;
export const run_agents_text = (count: number) => `Run ${count} ${count === 1 ? "Agent" : "Agents"}`;

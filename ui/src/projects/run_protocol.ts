// The rules of starting a run that the run and review dialogs apply to the
// service's answers: which fields are shown and which asked, what is sent as
// the answers, which report a start wrote, and how a comparable set stands.
import type { PreflightField, ReportListItem, RunPreflight, RunStart } from "../native/records";

export type Answers = Record<string, string>;

/** The text shown when the wallet is short but the service did not say by how much. */
export const NOT_ENOUGH_AGENTS = "Not enough agents in your wallet.";

const FOCUS = "focus";

/** Shown: resolved fields other than the focus. Asked: the rest, the focus always among them. */
export function split_fields(preflight: RunPreflight | null): { shown: PreflightField[]; inputs: PreflightField[] } {
  const fields = preflight?.fields ?? [];
  return {
    shown: fields.filter((field) => field.resolved === true && field.name !== FOCUS),
    inputs: fields.filter((field) => field.resolved !== true || field.name === FOCUS),
  };
}

export function missing_fields(inputs: readonly PreflightField[], answers: Answers): PreflightField[] {
  return inputs.filter((field) => field.required === true && (answers[field.name] ?? "").trim() === "");
}

/** The answers that are not blank, each as typed, names outside the product's fields included. */
export function prefill_of(answers: Answers): Answers {
  return Object.fromEntries(Object.entries(answers).filter(([, value]) => value.trim() !== ""));
}

/** A resolved focus becomes the answer only when no focus was given. */
export function with_resolved_focus(answers: Answers, preflight: RunPreflight): Answers {
  const focus = preflight.fields?.find((field) => field.name === FOCUS);
  if (focus?.resolved !== true || !focus.value || (answers[FOCUS] ?? "") !== "") return answers;
  return { ...answers, [FOCUS]: focus.value };
}

/** The report the start wrote for this sku, when the service names one. */
export function started_report_uuid(reply: RunStart | null, sku: string): string | null {
  const product = reply?.products?.find((p) => p.sku === sku && p.status === "running");
  return product?.reportUuid || null;
}

export type GateProgress = { kind: "ready" } | { kind: "failed"; reason: string } | { kind: "waiting" };

/** Where the comparable set of `reportUuid` stands in a `project_reports` list. */
export function gate_progress(items: readonly ReportListItem[] | null | undefined, reportUuid: string): GateProgress {
  const item = items?.find((report) => report.uuid === reportUuid);
  if (item?.status === "awaiting_selection") return { kind: "ready" };
  if (item?.status === "failed") return { kind: "failed", reason: item.failureReason || "Building the comparable set failed." };
  return { kind: "waiting" };
}

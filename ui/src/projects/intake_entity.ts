import type { ResolvedCompany } from "../native/records";

const PUBLIC_FILER = new Map([
  ["public", true],
  ["private", false],
]);

function listing_note(ticker: string | null, exchange: string | null): string {
  if (!ticker) return "";
  return "Listed as " + ticker + (exchange ? " on " + exchange : "") + ".";
}

/** The entity of a confirmed company, as the service keeps it with the new project. */
export function intake_entity(candidate: ResolvedCompany, root_input: string): Record<string, unknown> {
  const value = (field: string): string | null => candidate.fields?.[field]?.value ?? null;
  const warnings = candidate.warnings ?? [];
  const name = value("displayName") ?? root_input;
  const note = [listing_note(value("primaryTicker"), value("primaryExchangeMic")), ...(candidate.unresolved ?? []), ...warnings]
    .filter((text) => text !== "")
    .join(" ");
  return {
    name,
    submittedName: root_input !== "" ? root_input : name,
    submittedLocation: null,
    domain: value("domain"),
    legalEntityName: value("legalEntityName"),
    description: candidate.description ?? null,
    isPublicFiler: PUBLIC_FILER.get(value("listingStatus") ?? "") ?? null,
    confidence: candidate.registryBacked ? "high" : warnings.length > 0 ? "low" : "medium",
    interpretationNote: note === "" ? null : note,
    source: "agent",
    agentName: "Company Intake",
    agentModel: "gpt-4.1",
    agentOutput: candidate,
  };
}

// Pure rules for showing a report's company-database record.
import type { ReportDetail } from "../native/records";

/** The label under which the report cites its company-data source. */
export function datafeed_label(report: ReportDetail | null | undefined): string | null {
  const facts = report?.entityFacts;
  if (!facts || typeof facts.source !== "string") return null;
  if (facts.provider !== undefined && facts.provider !== null) return facts.source;
  return facts.source.split(" ")[0];
}

/** A field's value as shown; null when it has no text (an empty text is still a text). */
export function entity_value_text(value: unknown): string | null {
  if (value === undefined || value === null || value === "") return null;
  if (typeof value === "string") return value;
  if (typeof value === "number") return String(value);
  if (typeof value === "boolean") return value ? "Yes" : "No";
  if (Array.isArray(value)) {
    if (value.length === 0) return null;
    return value
      .map((item) => entity_value_text(item) ?? "")
      .filter((text) => text !== "")
      .join(", ");
  }
  if (typeof value === "object") {
    const { label, name } = value as { label?: unknown; name?: unknown };
    if (typeof label === "string") return label;
    if (typeof name === "string") return name;
  }
  return null;
}

const UPPER_WORDS = new Set(["url", "gtm", "sku", "skus", "llc", "ceo", "coo", "cfo", "id", "b2b", "b2c"]);

/** "company_name" → "Company name", "ceoName" → "CEO name", "hq_url" → "Hq URL". */
export function entity_field_label(key: string): string {
  const words = key
    .replace(/_/g, " ")
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== "");
  return words
    .map((word, i) => {
      if (UPPER_WORDS.has(word)) return word.toUpperCase();
      return i === 0 ? word.charAt(0).toUpperCase() + word.slice(1) : word;
    })
    .join(" ");
}

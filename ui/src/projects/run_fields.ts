// How the run dialog presents a product's entry fields: label, example text,
// one line or several, and the description of an optional field.
import { own_entry } from "../kit/own_entry";

const FIELD_LABELS: Record<string, string> = {
  business: "Company",
  domain: "Website",
  subject: "What to research",
  focus: "Focus",
  holdings: "Holdings",
};

const FIELD_PLACEHOLDERS: Record<string, string> = {
  business: "e.g. Acme Pumps, acmepumps.com, or “the largest maker of industrial pumps in Ohio”",
  domain: "e.g. acmepumps.com",
  subject: "e.g. How did Acme Pumps launch its first product and take it to market?",
  focus: "e.g. what I'm trying to decide, or what changed after a specific event",
  holdings: "One per line, e.g.\nAcme Pumps (ACME)\nGlobex Shipping (GLBX)",
};

/** Fields edited in a one-line input; every other field gets a text area. */
export const single_line_fields: ReadonlySet<string> = new Set([
  "domain",
  "website",
  "url",
  "ticker",
  "cik",
  "registrationNumber",
  "business",
  "businessName",
  "name",
]);

/** "registrationNumber" reads "Registration Number", "home_country" reads "Home country". */
export function field_label(name: string): string {
  const known = own_entry(FIELD_LABELS, name);
  if (known !== undefined) return known;
  const spaced = name.replace(/_/g, " ").replace(/([a-z])([A-Z])/g, "$1 $2");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function field_placeholder(name: string): string {
  return own_entry(FIELD_PLACEHOLDERS, name) ?? "";
}

// "Optional" as a whole word at the start, one ".", "," or ":" right after it,
// and the white space that follows. "Optionally, …" is left alone.
const OPTIONAL_PREFIX = /^optional(?=$|[\s.,:])[.,:]?\s*/i;

/** "Optional: the ticker" reads "The ticker"; a description that would be left empty stays as it was. */
export function strip_optional_prefix(description: string): string {
  const rest = description.replace(OPTIONAL_PREFIX, "");
  if (rest === description || rest === "") return description;
  return rest.charAt(0).toUpperCase() + rest.slice(1);
}

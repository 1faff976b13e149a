import { memo } from "react";
import type { ResolvedCompany, ResolvedField } from "../native/records";
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { Card, CardContent, CardFooter, CardHeader, CardTitle } from "../kit/Card";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "../kit/Collapsible";
import { ChevronDownIcon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";

const OWNERSHIP = new Map([
  ["public", "Publicly listed"],
  ["private", "Privately held"],
  ["subsidiary", "A subsidiary of another company"],
  ["unknown", "Not established"],
]);

type Tone = "highlight" | "plain" | "warning";
const PROVENANCE = new Map<string, { label: string; tone: Tone }>([
  ["registry", { label: "verified", tone: "highlight" }],
  ["akta", { label: "company data", tone: "plain" }],
  ["fetched", { label: "from their site", tone: "plain" }],
  ["user", { label: "you told us", tone: "plain" }],
  ["model", { label: "unverified", tone: "warning" }],
]);
const TONE_CLASSES: Record<Tone, string> = {
  highlight: "border-transparent bg-primary/10 text-primary",
  plain: "text-muted-foreground",
  warning: "border-warning/40 text-warning",
};

const ROWS: { label: string; field: string; mono: boolean }[] = [
  { label: "Legal entity", field: "legalEntityName", mono: false },
  { label: "Incorporated in", field: "incorporationCountry", mono: true },
  { label: "Website", field: "domain", mono: true },
  { label: "Ownership", field: "listingStatus", mono: false },
  { label: "Ticker", field: "primaryTicker", mono: true },
  { label: "Exchange", field: "primaryExchangeMic", mono: true },
  { label: "Listed in", field: "listingCountry", mono: true },
];

export interface CardRow {
  label: string;
  mono: boolean;
  shown: string;
  field: ResolvedField;
}

/** The card's table: a row per known field, missing fields and unknowable blanks left out. */
export function card_rows(candidate: ResolvedCompany): CardRow[] {
  const rows: CardRow[] = [];
  for (const { label, field: name, mono } of ROWS) {
    const field = candidate.fields?.[name];
    if (!field) continue;
    const value = field.value ?? null;
    if (value === null && field.source === "none") continue;
    const shown = value === null ? "—" : name === "listingStatus" ? (OWNERSHIP.get(value) ?? value) : value;
    rows.push({ label, mono, shown, field });
  }
  return rows;
}

function ProvenanceBadge({ source }: { source: string | null | undefined }) {
  const badge = PROVENANCE.get(source ?? "");
  if (!badge) return null;
  return (
    <Badge variant="outline" className={TONE_CLASSES[badge.tone]}>
      {badge.label}
    </Badge>
  );
}

export interface CompanyCardProps {
  candidate: ResolvedCompany;
  /** A creation is in flight. */
  creating: boolean;
  onStart: (candidate: ResolvedCompany) => void;
  onNotThis: () => void;
}

export const CompanyCard = memo(function CompanyCard({ candidate, creating, onStart, onNotThis }: CompanyCardProps) {
  const warnings = candidate.warnings ?? [];
  const unresolved = candidate.unresolved ?? [];
  const listings = candidate.secondaryListings ?? [];
  return (
    <Card data-slot="company-card" className="gap-4">
      <CardHeader className="flex flex-wrap items-center gap-2">
        <CardTitle>{candidate.fields?.displayName?.value || "This company"}</CardTitle>
        {candidate.registryBacked ? (
          <Badge className={TONE_CLASSES.highlight}>Verified</Badge>
        ) : (
          <Badge variant="outline" className={TONE_CLASSES.warning}>
            Partly unverified
          </Badge>
        )}
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {candidate.description ? <p className="text-sm">{candidate.description}</p> : null}
        {warnings.length > 0 && (
          <div className="rounded-md border border-warning/40 bg-warning/5 px-3 py-2 text-sm">
            <p className="font-medium text-warning">Worth checking before you save</p>
            <ul className="mt-1 list-disc pl-5">
              {warnings.map((warning, index) => (
                <li key={index}>{warning}</li>
              ))}
            </ul>
          </div>
        )}
        <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-2 text-sm">
          {card_rows(candidate).map(({ label, mono, shown, field }) => (
            <div key={label} className="contents">
              <dt className="text-muted-foreground">{label}</dt>
              <dd className="flex flex-col gap-0.5">
                <span className="flex flex-wrap items-center gap-2">
                  <span className={merge_classes(mono && "font-mono")}>{shown}</span>
                  <ProvenanceBadge source={field.source} />
                </span>
                {field.note ? <span className="text-xs text-muted-foreground">{field.note}</span> : null}
                {field.warn ? <span className="text-xs text-warning">{field.warn}</span> : null}
              </dd>
            </div>
          ))}
        </dl>
        {listings.length > 0 && (
          <p className="text-sm">
            {"Also trades as " + listings.map((l) => `${l.ticker ?? ""} on ${l.mic ?? ""} (${l.kind ?? ""})`).join(", ")}
          </p>
        )}
        {unresolved.length > 0 && (
          <Collapsible>
            <CollapsibleTrigger className="group flex items-center gap-1 text-sm font-medium">
              {`What we couldn’t establish (${unresolved.length})`}
              <ChevronDownIcon className="size-4 transition-transform group-data-[state=open]:rotate-180" />
            </CollapsibleTrigger>
            <CollapsibleContent>
              <ul className="mt-1 list-disc pl-5 text-sm text-muted-foreground">
                {unresolved.map((point, index) => (
                  <li key={index}>{point}</li>
                ))}
              </ul>
            </CollapsibleContent>
          </Collapsible>
        )}
      </CardContent>
      <CardFooter className="flex-wrap gap-2">
        <Button disabled={creating} onClick={() => onStart(candidate)}>
          {creating ? (
            <>
              <Spinner />
              Starting…
            </>
          ) : (
            "Start Project"
          )}
        </Button>
        <Button variant="outline" disabled={creating} onClick={onNotThis}>
          Not this company
        </Button>
      </CardFooter>
    </Card>
  );
});

import type { ReactNode } from "react";
import { CircleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import type { ComparableResult } from "../native/records";
import { has_text } from "./ReportArticle";

export interface ComparedCompaniesListProps {
  comparables: readonly ComparableResult[];
  onOpen: (companyName: string) => void;
}

const spinner = <Spinner className="size-3.5" />;

/** The state beside a company's name; null for a company that can be opened. */
function comparable_state(c: ComparableResult): ReactNode {
  if (c.status === "failed") {
    return (
      <>
        <CircleAlertIcon className="size-3.5 text-destructive" aria-hidden="true" />
        Failed
      </>
    );
  }
  if (c.status !== "completed") return <>{spinner}Running</>;
  return has_text(c.summary) ? null : <>{spinner}Summarizing</>;
}

export function ComparedCompaniesList({ comparables, onOpen }: ComparedCompaniesListProps) {
  if (comparables.length === 0) return null;
  return (
    <section className="flex flex-col gap-2" data-slot="compared-companies">
      <h3 className="text-sm font-semibold">Companies compared</h3>
      <ul className="flex flex-col divide-y rounded-md border">
        {comparables.map((c) => {
          const name = c.name ?? "";
          const state = comparable_state(c);
          return (
            <li key={name}>
              {state === null ? (
                <button
                  type="button"
                  title={`Open ${name}`}
                  className="flex w-full items-center px-3 py-2 text-left text-sm hover:bg-accent"
                  onClick={() => onOpen(name)}
                >
                  {name}
                </button>
              ) : (
                <div title={name} className="flex items-center justify-between gap-2 px-3 py-2 text-sm">
                  <span>{name}</span>
                  <span className="flex items-center gap-1.5 text-xs text-muted-foreground">{state}</span>
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

import { memo } from "react";
import type { ResolveCandidate } from "../native/records";
import { Button } from "../kit/Button";

export interface CandidateListProps {
  question: string;
  candidates: ResolveCandidate[];
  /** A call or a creation is in flight. */
  disabled: boolean;
  onPick: (candidate: ResolveCandidate) => void;
  onNone: () => void;
}

export const CandidateList = memo(function CandidateList({ question, candidates, disabled, onPick, onNone }: CandidateListProps) {
  return (
    <div data-slot="candidate-list" className="flex flex-col gap-2">
      <p>{question}</p>
      <ul className="flex flex-col gap-1.5">
        {candidates.map((candidate) => {
          const detail = [candidate.website, candidate.productCategory].filter((part) => !!part).join(" · ");
          return (
            <li key={candidate.uuid}>
              <button
                type="button"
                data-slot="candidate"
                disabled={disabled}
                onClick={() => onPick(candidate)}
                className="flex w-full flex-col items-start gap-0.5 rounded-md border px-3 py-2 text-left transition-colors hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
              >
                <span className="font-medium">{candidate.name}</span>
                <span className="text-sm text-muted-foreground">{detail || "No further detail"}</span>
              </button>
            </li>
          );
        })}
      </ul>
      <Button variant="outline" className="self-start" disabled={disabled} onClick={onNone}>
        None of these
      </Button>
    </div>
  );
});

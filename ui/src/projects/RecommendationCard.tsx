import { memo } from "react";
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { Card, CardContent, CardFooter, CardHeader, CardTitle } from "../kit/Card";
import { Textarea } from "../kit/fields";
import { CheckIcon, XIcon } from "../kit/icons";
import type { RecommendationEntry } from "./intake_entries";

export interface RecommendationCardProps {
  entry: RecommendationEntry;
  placed: boolean;
  /** A call or a creation is in flight. */
  busy: boolean;
  onBriefChange: (id: string, brief: string) => void;
  onRemove: (sku: string) => void;
  onStart: () => void;
  onAddAgents: () => void;
  onStartOver: () => void;
}

export const RecommendationCard = memo(function RecommendationCard({
  entry,
  placed,
  busy,
  onBriefChange,
  onRemove,
  onStart,
  onAddAgents,
  onStartOver,
}: RecommendationCardProps) {
  const brief_id = `${entry.id}-brief`;
  return (
    <Card data-slot="recommendation-card" className="gap-4">
      <CardHeader>
        <CardTitle>{entry.projectTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-col gap-1.5">
          <label htmlFor={brief_id} className="text-sm font-medium">
            Research brief
          </label>
          <Textarea
            id={brief_id}
            rows={3}
            value={entry.brief}
            disabled={placed || busy}
            onChange={(event) => onBriefChange(entry.id, event.target.value)}
          />
          <p className="text-xs text-muted-foreground">This is what gets passed to research — edit anything before starting.</p>
        </div>
        {entry.recommendations.length === 0 ? (
          <p className="text-sm text-muted-foreground">No agents on this project yet. Add at least one to start it.</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {entry.recommendations.map((r) => (
              <li key={r.sku} className="flex flex-col gap-1 rounded-md border px-3 py-2">
                <div className="flex items-center gap-2">
                  <span className="font-medium">{r.name}</span>
                  {r.orderable !== true && (
                    <Badge variant="outline" title={r.blockedReason ?? undefined}>
                      Coming soon
                    </Badge>
                  )}
                  {!placed && (
                    <Button
                      variant="ghost"
                      size="icon-xs"
                      className="ml-auto"
                      title="Remove"
                      aria-label={"Remove " + r.name}
                      disabled={busy}
                      onClick={() => onRemove(r.sku)}
                    >
                      <XIcon />
                    </Button>
                  )}
                </div>
                {r.why ? <p className="text-sm text-muted-foreground">{r.why}</p> : null}
              </li>
            ))}
          </ul>
        )}
      </CardContent>
      <CardFooter className="flex-wrap gap-2">
        {placed ? (
          <span className="flex items-center gap-2 text-sm">
            <CheckIcon className="size-4 text-primary" />
            Added to your projects
          </span>
        ) : (
          <>
            <Button disabled={busy || entry.recommendations.length === 0} onClick={onStart}>
              {busy ? (
                <>
                  <Spinner />
                  Setting up…
                </>
              ) : (
                "Start this project"
              )}
            </Button>
            <Button variant="outline" disabled={busy} onClick={onAddAgents}>
              Add agents
            </Button>
            <Button variant="ghost" disabled={busy} onClick={onStartOver}>
              Start over
            </Button>
          </>
        )}
      </CardFooter>
    </Card>
  );
});

import { useRef, useState } from "react";
import { artifact_brief_history } from "../native/command_bindings";
import type { ArtifactSummary, BriefTurn } from "../native/records";
import { error_text } from "../native/error_text";
import { Button } from "../kit/Button";
import { InfoIcon } from "../kit/icons";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/Popover";
import { Spinner } from "../kit/Spinner";

export interface BriefPopoverProps {
  projectUuid: string;
  document: ArtifactSummary;
}

type Shown = { kind: "loading" } | { kind: "brief"; text: string } | { kind: "error"; text: string };

/** What the user first asked of the document, trimmed; null when nothing was captured. */
export function first_request(reply: unknown): string | null {
  const first = (reply as { turns?: BriefTurn[] } | null)?.turns?.find((turn) => turn.role === "user");
  const text = typeof first?.content === "string" ? first.content.trim() : "";
  return text === "" ? null : text;
}

export function BriefPopover({ projectUuid, document }: BriefPopoverProps) {
  const [shown, set_shown] = useState<Shown>({ kind: "loading" });
  const opening = useRef(0);

  const open_changed = (open: boolean) => {
    const number = ++opening.current;
    if (!open) return;
    set_shown({ kind: "loading" });
    artifact_brief_history(projectUuid, document.cuid).then(
      (reply) => {
        if (number !== opening.current) return;
        set_shown({ kind: "brief", text: first_request(reply) ?? "No description was captured for this document." });
      },
      (failure: unknown) => {
        if (number === opening.current) set_shown({ kind: "error", text: error_text(failure) });
      },
    );
  };

  return (
    <Popover onOpenChange={open_changed}>
      <PopoverTrigger asChild>
        <Button
          size="icon-xs"
          variant="ghost"
          title="What this document was asked to cover"
          aria-label={`What "${document.title}" was asked to cover`}
        >
          <InfoIcon aria-hidden="true" />
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-72 text-sm">
        <h3 className="mb-2 font-medium">{document.title}</h3>
        {shown.kind === "loading" ? (
          <Spinner role="status" aria-label="Loading" aria-hidden={false} />
        ) : (
          <p className={shown.kind === "error" ? "text-destructive" : "whitespace-pre-wrap text-muted-foreground"}>
            {shown.text}
          </p>
        )}
      </PopoverContent>
    </Popover>
  );
}

import { format_turn_time, format_turn_time_full } from "./format_turn_time";
import { merge_classes } from "../kit/merge_classes";

export interface TurnTimeProps {
  createdAt: string | null | undefined;
  /** Under a question the time sits on the right, under an answer on the left. */
  align: "start" | "end";
}

export function TurnTime({ createdAt, align }: TurnTimeProps) {
  const text = format_turn_time(createdAt);
  if (!text) return null;
  return (
    <time
      dateTime={createdAt ?? undefined}
      title={format_turn_time_full(createdAt) ?? undefined}
      className={merge_classes("block text-xs text-muted-foreground", align === "end" ? "text-right" : "text-left")}
    >
      {text}
    </time>
  );
}

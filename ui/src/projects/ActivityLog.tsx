import type { ResolveActivity } from "../native/records";
import { merge_classes } from "../kit/merge_classes";

export interface ActivityLine {
  step: ResolveActivity;
  count: number;
}

const same_step = (a: ResolveActivity, b: ResolveActivity) =>
  (a.detail ?? "") === (b.detail ?? "") && (a.summary ?? "") === (b.summary ?? "");

/** Consecutive steps equal in detail and summary become one line with their count. */
export function collapse_steps(steps: readonly ResolveActivity[]): ActivityLine[] {
  const lines: ActivityLine[] = [];
  for (const step of steps) {
    const last = lines[lines.length - 1];
    if (last && same_step(last.step, step)) last.count += 1;
    else lines.push({ step, count: 1 });
  }
  return lines;
}

export interface ActivityLogProps {
  steps: readonly ResolveActivity[];
  /** The log of a lookup still running: its last line is emphasised. */
  live?: boolean;
}

export function ActivityLog({ steps, live = false }: ActivityLogProps) {
  const lines = collapse_steps(steps);
  return (
    <ol data-slot="activity-log" className="flex flex-col gap-1 text-sm text-muted-foreground">
      {lines.map(({ step, count }, index) => {
        const current = live && index === lines.length - 1;
        return (
          <li
            key={index}
            data-current={current || undefined}
            className={merge_classes("flex items-baseline gap-2", current && "font-medium text-foreground")}
          >
            <span
              aria-hidden
              className={merge_classes(
                "size-1.5 shrink-0 -translate-y-0.5 rounded-full bg-muted-foreground/40",
                current && "animate-pulse bg-primary",
              )}
            />
            <span>
              {step.detail}
              {step.summary ? " — " + step.summary : ""}
              {count > 1 && <span className="ml-1 tabular-nums">{"×" + count}</span>}
            </span>
          </li>
        );
      })}
    </ol>
  );
}

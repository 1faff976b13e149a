// The run dialog: asks the service what a product needs, shows what the run
// will use, takes the user's answers, starts the run, and for a comparison
// product waits until its comparable set is ready for review. It stays
// mounted in its opener; its state starts afresh only for a new product or
// project, so a wait for a set goes on after the dialog is closed.
import { useEffect, useId, useRef, useState } from "react";
import { error_text } from "../native/error_text";
import { Alert, AlertDescription } from "../kit/Alert";
import { Button } from "../kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { Input, Textarea } from "../kit/fields";
import { ReplyOrder } from "../kit/reply_order";
import { TriangleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { project_product_add, project_reports, project_run, project_run_preflight } from "../native/command_bindings";
import type { ListAnswer, PreflightField, ReportListItem, RunPreflight } from "../native/records";
import {
  gate_progress,
  missing_fields,
  prefill_of,
  split_fields,
  started_report_uuid,
  with_resolved_focus,
  type Answers,
} from "./run_protocol";
import { run_starts, STARTED, use_start_view, type Start } from "./starts_in_flight";
import { field_label, field_placeholder, single_line_fields, strip_optional_prefix } from "./run_fields";

export interface RunDialogProps {
  projectUuid: string;
  projectName: string;
  projectSubjectKind?: string | null;
  /** The product to run; the dialog is open exactly while it is set. */
  sku: string | null;
  productName: string;
  /** Answers to start with, read when a new product or project opens. */
  initialAnswers?: Record<string, string>;
  onOpenChange: (open: boolean) => void;
  /** A run started, in the project named; called even when the dialog has moved on since. */
  onStarted: (projectUuid: string) => void;
  onGateReady: (reportUuid: string) => void;
}

const GATE_WATCH_MS = 2000;

/** A set being built: the report, in the project it was started in. */
interface GateWatch {
  projectUuid: string;
  reportUuid: string;
}

export function RunDialog(props: RunDialogProps) {
  const { projectUuid, projectName, projectSubjectKind, sku, productName } = props;
  const [preflight, set_preflight] = useState<RunPreflight | null>(null);
  const [answers, set_answers] = useState<Answers>({});
  const [error, set_error] = useState<string | null>(null);
  const [gate, set_gate] = useState<GateWatch | null>(null);
  const latest = useRef(props);
  latest.current = props;
  // A start shows its outcome only while the opening that shows it lasts:
  // another product or project is a new opening.
  const start_view = use_start_view();
  const starting = start_view.busy;
  const seen_project = useRef(projectUuid);

  useEffect(() => {
    const moved = seen_project.current !== projectUuid;
    seen_project.current = projectUuid;
    // Closing keeps a wait for a set going; another product or project starts afresh.
    if (sku === null && !moved) return;
    start_view.reopen();
    set_gate(null);
    set_error(null);
    if (sku === null) return;
    let live = true;
    set_preflight(null);
    set_answers({ ...(latest.current.initialAnswers ?? {}) });
    // A start of this product still in flight shows here, and nothing new is sent.
    const running = run_starts.get(projectUuid, sku);
    if (running) show_start(running);
    project_run_preflight(projectUuid, sku).then(
      (reply) => {
        if (!live) return;
        const answer = (reply ?? {}) as RunPreflight;
        set_preflight(answer);
        set_answers((current) => with_resolved_focus(current, answer));
      },
      (failure) => live && set_error(error_text(failure)),
    );
    return () => {
      live = false;
    };
  }, [sku, projectUuid]);

  useEffect(() => {
    if (gate === null) return;
    let live = true;
    const order = new ReplyOrder();
    const finish = () => {
      live = false;
      set_gate(null);
    };
    const read = () => {
      const n = order.next();
      project_reports(gate.projectUuid).then(
        (reply) => {
          if (!live || !order.take(n)) return;
          const progress = gate_progress((reply as ListAnswer<ReportListItem> | null)?.items, gate.reportUuid);
          if (progress.kind === "ready") {
            finish();
            latest.current.onGateReady(gate.reportUuid);
            latest.current.onOpenChange(false);
          } else if (progress.kind === "failed") {
            finish();
            set_error(progress.reason);
          }
        },
        (failure) => {
          if (live && order.take(n)) set_error(error_text(failure));
        },
      );
    };
    read();
    const timer = setInterval(read, GATE_WATCH_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [gate]);

  const { shown, inputs } = split_fields(preflight);
  const missing = missing_fields(inputs, answers);
  const orderable = preflight?.orderable === true;
  const gated = preflight?.hasSelectionGate === true;
  const building = gate !== null;
  const can_start = orderable && missing.length === 0 && !starting;

  function show_start(start: Start<Answers>) {
    set_error(null);
    start_view.follow(start.outcome, (outcome) => {
      if (outcome.kind === "error") set_error(outcome.text);
      else if (outcome.kind === "gate") set_gate({ projectUuid, reportUuid: outcome.reportUuid });
      else latest.current.onOpenChange(false);
    });
  }

  function start() {
    if (sku === null || !can_start) return;
    const prefill = prefill_of(answers);
    // A start and a short wallet are reported whether or not a dialog still shows the start.
    const send = async () => {
      await project_product_add(projectUuid, sku, prefill);
      return project_run(projectUuid, sku);
    };
    show_start(
      run_starts.run(projectUuid, sku, prefill, send, (reply) => {
        latest.current.onStarted(projectUuid);
        const report = gated && started_report_uuid(reply, sku);
        return report ? { kind: "gate", reportUuid: report } : STARTED;
      }),
    );
  }

  const title = building ? "Building the comparable set…" : gated ? `Compare ${projectName}?` : `Run ${productName}?`;
  const text = building
    ? `Finding the companies to compare ${projectName} against. Nothing is researched yet — you review this set next.`
    : gated
      ? `This finds the companies to compare ${projectName} against, then pauses so you can review the set before anything is researched — that review is the next step, not this one.`
      : `This researches ${projectName} and produces a report, the findings behind it, and an independent audit. It takes a few minutes.`;

  return (
    <Dialog open={sku !== null} onOpenChange={(open) => !open && props.onOpenChange(false)}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-xl">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{text}</DialogDescription>
        </DialogHeader>
        {building ? (
          <Waiting text="Usually a few seconds…" />
        ) : preflight === null ? (
          error === null && <Waiting text="Checking what this needs…" />
        ) : !orderable ? (
          <Alert variant="warning">
            <TriangleAlertIcon />
            <AlertDescription>{preflight.blockedReason || "This research is not available to run yet."}</AlertDescription>
          </Alert>
        ) : (
          <>
            {shown.length > 0 && <WhatItWillUse fields={shown} />}
            {inputs.length > 0 && (
              <section className="grid gap-3">
                {missing.length > 0 && <h3 className="text-sm font-medium">Needed to start</h3>}
                {inputs.map((field) => (
                  <FieldInput
                    key={field.name}
                    field={field}
                    value={answers[field.name] ?? ""}
                    onChange={(value) => set_answers((current) => ({ ...current, [field.name]: value }))}
                    projectSubjectKind={projectSubjectKind ?? null}
                  />
                ))}
              </section>
            )}
          </>
        )}
        {error !== null && <p className="text-sm text-destructive">{error}</p>}
        <DialogFooter>
          {building ? (
            <Button variant="outline" onClick={() => props.onOpenChange(false)}>
              Close — I'll check back
            </Button>
          ) : (
            <>
              <Button variant="outline" disabled={starting} onClick={() => props.onOpenChange(false)}>
                Cancel
              </Button>
              <Button disabled={!can_start} onClick={start}>
                {starting ? (
                  <>
                    <Spinner />
                    Starting…
                  </>
                ) : gated ? (
                  "Continue"
                ) : (
                  "Run Agent"
                )}
              </Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function Waiting({ text }: { text: string }) {
  return (
    <p className="flex items-center gap-2 text-sm text-muted-foreground">
      <Spinner />
      {text}
    </p>
  );
}

function WhatItWillUse({ fields }: { fields: PreflightField[] }) {
  return (
    <section className="grid gap-2">
      <h3 className="text-sm font-medium">What it will use</h3>
      <table className="w-full text-sm">
        <tbody>
          {fields.map((field) => (
            <tr key={field.name} className="border-b last:border-0">
              {/* The label keeps its width; a long value wraps. */}
              <th
                scope="row"
                className="py-1 pr-3 text-left align-top font-normal whitespace-nowrap text-muted-foreground"
                title={field.description ?? undefined}
              >
                {field_label(field.name)}
              </th>
              <td className="w-full py-1 align-top [overflow-wrap:anywhere]">{field.value}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

interface FieldInputProps {
  field: PreflightField;
  value: string;
  onChange: (value: string) => void;
  projectSubjectKind: string | null;
}

function FieldInput({ field, value, onChange, projectSubjectKind }: FieldInputProps) {
  const id = useId();
  const required = field.required === true;
  const description = field.description ? (required ? field.description : strip_optional_prefix(field.description)) : null;
  const placeholder = field_placeholder(field.name);
  return (
    <div className="grid gap-1.5">
      <label htmlFor={id} className="text-sm font-medium">
        {field_label(field.name)}
        {required ? "" : " (optional)"}
      </label>
      {description && <p className="text-xs text-muted-foreground">{description}</p>}
      {field.name === "business" && projectSubjectKind && projectSubjectKind !== "company" && (
        <p className="text-xs text-amber-600 dark:text-amber-400">
          This project isn't attached to a company — type one in to compare against.
        </p>
      )}
      {single_line_fields.has(field.name) ? (
        <Input id={id} value={value} placeholder={placeholder} onChange={(event) => onChange(event.target.value)} />
      ) : (
        <Textarea
          id={id}
          value={value}
          placeholder={placeholder}
          className={field.name === "holdings" ? "min-h-28" : undefined}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </div>
  );
}

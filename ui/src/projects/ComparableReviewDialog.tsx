// The selection gate of a comparison run: the proposed companies, the ones
// ruled out, the user's own additions, and the confirmation that starts the
// billable research.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { error_text } from "../native/error_text";
import { Alert, AlertDescription } from "../kit/Alert";
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/Checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../kit/Dialog";
import { ChevronDownIcon, ChevronRightIcon, InfoIcon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";
import { Spinner } from "../kit/Spinner";
import { project_run_confirm, project_run_gate } from "../native/command_bindings";
import type { CandidateCheck, SelectionGate } from "../native/records";
import { AddCompanySection } from "./AddCompanySection";
import { companies_text, confirm_names, run_agents_text, toggle_kept } from "./comparable_set";
import { CLOSE, set_confirmations, use_start_view, type SetSent, type Start } from "./starts_in_flight";

export interface ComparableReviewDialogProps {
  projectUuid: string;
  productName: string;
  /** The report whose set is reviewed; the dialog is open exactly while it is set. */
  reportUuid: string | null;
  onOpenChange: (open: boolean) => void;
  /** The set was confirmed and its research started, in the project named; called even after the dialog closed. */
  onConfirmed: (projectUuid: string) => void;
}

type Step = "select" | "confirm";

export function ComparableReviewDialog(props: ComparableReviewDialogProps) {
  const { projectUuid, productName, reportUuid } = props;
  const [gate, set_gate] = useState<SelectionGate | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [kept, set_kept] = useState<string[]>([]);
  const [added, set_added] = useState<CandidateCheck[]>([]);
  const [exclusions_shown, set_exclusions_shown] = useState(false);
  const [step, set_step] = useState<Step>("select");
  const latest = useRef(props);
  latest.current = props;
  // A confirmation shows its outcome only while the opening that shows it lasts.
  const confirmation_view = use_start_view();
  const confirming = confirmation_view.busy;

  useEffect(() => {
    confirmation_view.reopen();
    if (reportUuid === null) return;
    let live = true;
    // A confirmation of this set still in flight shows here with the set it sent.
    const running = set_confirmations.get(projectUuid, reportUuid);
    set_gate(null);
    set_error(null);
    set_exclusions_shown(false);
    set_added(running?.sent.added ?? []);
    set_step(running ? "confirm" : "select");
    if (running) show_confirmation(running);
    project_run_gate(projectUuid, reportUuid).then(
      (reply) => {
        if (!live) return;
        const answer = (reply ?? {}) as SelectionGate;
        set_gate(answer);
        set_kept(running?.sent.included ?? (answer.candidates ?? []).map((candidate) => candidate.name));
      },
      (failure) => live && set_error(error_text(failure)),
    );
    return () => {
      live = false;
    };
  }, [reportUuid, projectUuid]);

  const count = kept.length + added.length;
  const toggle = (name: string) => set_kept((current) => toggle_kept(current, name));

  function show_confirmation(start: Start<SetSent>) {
    set_error(null);
    confirmation_view.follow(start.outcome, (outcome) =>
      outcome.kind === "error" ? set_error(outcome.text) : latest.current.onOpenChange(false),
    );
  }

  function run() {
    if (reportUuid === null || count === 0) return;
    const sent = { included: kept, added };
    // The start and a short wallet are reported whether or not a dialog still shows the confirmation.
    const send = () => project_run_confirm(projectUuid, reportUuid, kept, added.length > 0 ? added : null);
    show_confirmation(
      set_confirmations.run(projectUuid, reportUuid, sent, send, () => {
        latest.current.onConfirmed(projectUuid);
        return CLOSE;
      }),
    );
  }

  const confirm = step === "confirm";
  return (
    <Dialog open={reportUuid !== null} onOpenChange={(open) => !open && props.onOpenChange(false)}>
      <DialogContent className="flex max-h-[90vh] flex-col sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{confirm ? "Ready to run" : "Review the comparable set"}</DialogTitle>
          <DialogDescription>
            {confirm
              ? "Confirming starts real, billable research on every company below. This is the point work actually begins."
              : `${productName} will research each company kept below — uncheck anything that does not belong. Nothing is billed yet; that happens after the next step.`}
          </DialogDescription>
        </DialogHeader>
        {gate === null ? (
          error === null && (
            <p className="flex items-center gap-2 text-sm text-muted-foreground">
              <Spinner />
              Loading the comparable set…
            </p>
          )
        ) : confirm ? (
          <ConfirmBox names={confirm_names(gate, kept, added)} count={count} productName={productName} />
        ) : (
          <div className="grid min-h-0 gap-3 overflow-y-auto pr-1">
            {gate.coverageNote && (
              <Alert variant="info">
                <InfoIcon />
                <AlertDescription>{gate.coverageNote}</AlertDescription>
              </Alert>
            )}
            {(gate.candidates ?? []).length === 0 ? (
              <p className="text-sm text-muted-foreground">
                No candidates were found. Nothing to confirm — close this and review the run.
              </p>
            ) : (
              <ul className="grid gap-2">
                {(gate.candidates ?? []).map((candidate) => (
                  <NameLine key={candidate.name} name={candidate.name} kept={kept.includes(candidate.name)} onToggle={toggle}>
                    {candidate.directness && (
                      <Badge variant="outline" className="text-[10px] uppercase">
                        {candidate.directness}
                      </Badge>
                    )}
                    {candidate.basisForInclusion && (
                      <p className="basis-full text-xs text-muted-foreground">{candidate.basisForInclusion}</p>
                    )}
                  </NameLine>
                ))}
              </ul>
            )}
            {reportUuid !== null && (
              <AddCompanySection
                projectUuid={projectUuid}
                reportUuid={reportUuid}
                added={added}
                onAdd={(company) => latest.current.reportUuid === reportUuid && set_added((current) => [...current, company])}
                onRemove={(domain) => set_added((current) => current.filter((company) => company.domain !== domain))}
              />
            )}
            {(gate.exclusions ?? []).length > 0 && (
              <section className="grid gap-2">
                <Button
                  variant="ghost"
                  size="sm"
                  className="justify-start"
                  aria-expanded={exclusions_shown}
                  onClick={() => set_exclusions_shown((shown) => !shown)}
                >
                  {exclusions_shown ? <ChevronDownIcon /> : <ChevronRightIcon />}
                  {(gate.exclusions ?? []).length} considered and ruled out
                </Button>
                {exclusions_shown && (
                  <ul className="grid gap-2">
                    {(gate.exclusions ?? []).map((exclusion) => (
                      <NameLine key={exclusion.name} name={exclusion.name} kept={kept.includes(exclusion.name)} onToggle={toggle}>
                        {exclusion.reason && <p className="basis-full text-xs text-muted-foreground">{exclusion.reason}</p>}
                      </NameLine>
                    ))}
                  </ul>
                )}
              </section>
            )}
            {gate.listIsPartial === true && (
              <p className="text-xs text-muted-foreground">This set is deliberately partial — see the note above.</p>
            )}
          </div>
        )}
        {error !== null && <p className="text-sm text-destructive">{error}</p>}
        <DialogFooter>
          {confirm ? (
            <>
              <Button variant="outline" disabled={confirming} onClick={() => set_step("select")}>
                Back
              </Button>
              <Button disabled={confirming} onClick={run}>
                {confirming ? (
                  <>
                    <Spinner />
                    Starting…
                  </>
                ) : (
                  run_agents_text(count)
                )}
              </Button>
            </>
          ) : (
            <>
              <Button variant="outline" onClick={() => props.onOpenChange(false)}>
                Not yet
              </Button>
              <Button disabled={gate === null || count === 0} onClick={() => set_step("confirm")}>
                Continue
              </Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

interface NameLineProps {
  name: string;
  kept: boolean;
  onToggle: (name: string) => void;
  children?: ReactNode;
}

function NameLine({ name, kept, onToggle, children }: NameLineProps) {
  const id = useId();
  return (
    <li className={merge_classes("flex flex-wrap items-center gap-2 text-sm", !kept && "opacity-50")}>
      <Checkbox id={id} checked={kept} onCheckedChange={() => onToggle(name)} />
      <label htmlFor={id} className="font-medium">
        {name}
      </label>
      {children}
    </li>
  );
}

function ConfirmBox({ names, count, productName }: { names: string[]; count: number; productName: string }) {
  return (
    <section className="grid gap-2 rounded-md border p-3 text-sm">
      <p className="font-medium">{companies_text(count)}</p>
      <p className="text-muted-foreground">
        Each gets its own research pass and write-up. Once every company is done, {productName} synthesizes them into
        one comparison.
      </p>
      <ul className="grid list-disc gap-1 pl-5">
        {names.map((name, index) => (
          <li key={`${index}:${name}`}>{name}</li>
        ))}
      </ul>
    </section>
  );
}

import { memo, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import type { ResolveActivity } from "../native/records";
import { Button } from "../kit/Button";
import {
  ConfirmDialog,
  ConfirmDialogAction,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import { EmptyDescription, EmptyHeader, EmptyState, EmptyTitle } from "../kit/EmptyState";
import { Textarea } from "../kit/fields";
import {
  MessageScroller,
  MessageScrollerButton,
  MessageScrollerContent,
  MessageScrollerItem,
  MessageScrollerViewport,
} from "../kit/MessageScroller";
import { ActivityLog } from "./ActivityLog";
import { CandidateList } from "./CandidateList";
import { CataloguePicker } from "./CataloguePicker";
import { CompanyCard } from "./CompanyCard";
import type { IntakeEntry } from "./intake_entries";
import type { NewProject } from "./new_project";
import { RecommendationCard } from "./RecommendationCard";
import { use_intake, type IntakeActions } from "./use_intake";
import { sends_message } from "../kit/send_key";

export interface IntakeConversationProps {
  onCreate: (project: NewProject) => void;
  busy: boolean;
  error: string | null;
}

function placeholder(mode: "order" | "company", has_entries: boolean) {
  if (mode === "company") return "Paste their website, or say which one you meant…";
  return has_entries ? "Say a bit more…" : "How can I help?";
}

export function IntakeConversation(props: IntakeConversationProps) {
  const { state, actions: intake } = use_intake(props);
  const box = useRef<HTMLTextAreaElement | null>(null);
  const [picker_open, set_picker_open] = useState(false);
  const [start_over_open, set_start_over_open] = useState(false);
  const focus_box = useRef(() => box.current?.focus());

  // On showing, and whenever a call or a creation ends with neither in flight.
  useEffect(() => {
    if (!state.working && !props.busy) focus_box.current();
  }, [state.working, props.busy]);

  const planned = useMemo(() => new Set(state.plan?.products.map((p) => p.sku) ?? []), [state.plan]);
  const actions = useMemo(
    () => ({
      ...intake,
      not_this_company: () => {
        intake.not_this_company();
        focus_box.current();
      },
      open_picker: () => set_picker_open(true),
      open_start_over: () => set_start_over_open(true),
    }),
    [intake],
  );

  const on_key_down = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!sends_message(event)) return;
    event.preventDefault();
    intake.send(event.currentTarget.value);
  };

  return (
    <div data-slot="intake-conversation" className="flex min-h-0 flex-1 flex-col">
      <MessageScroller className="flex-1">
        <MessageScrollerViewport startAtLastAnchor previousPeek={64}>
          <MessageScrollerContent className="mx-auto w-full max-w-3xl gap-6 px-4 py-6">
            {state.entries.length === 0 && (
              <EmptyState>
                <EmptyHeader>
                  <EmptyTitle>Let’s set up your research project</EmptyTitle>
                  <EmptyDescription>
                    Answer a few questions about what you’re deciding and what it concerns. Vaxel turns that into a specific set
                    of research agents — yours to change or approve before anything runs.
                  </EmptyDescription>
                </EmptyHeader>
              </EmptyState>
            )}
            <EntryList
              entries={state.entries}
              working={state.working}
              busy={props.busy}
              placed={state.placed}
              rootInput={state.rootInput}
              actions={actions}
            />
            {state.working && <LiveItem steps={state.liveSteps} />}
            {props.error !== null && (
              <MessageScrollerItem>
                <p role="alert" className="text-sm text-destructive">
                  {props.error}
                </p>
              </MessageScrollerItem>
            )}
          </MessageScrollerContent>
        </MessageScrollerViewport>
        <MessageScrollerButton />
      </MessageScroller>
      <form
        className="mx-auto flex w-full max-w-3xl flex-col gap-1.5 px-4 pb-4"
        onSubmit={(event) => {
          event.preventDefault();
          intake.send(state.input);
        }}
      >
        <div className="flex items-end gap-2">
          <Textarea
            ref={box}
            aria-label="Message"
            rows={2}
            className="max-h-48 resize-none"
            placeholder={placeholder(state.mode, state.entries.length > 0)}
            value={state.input}
            disabled={state.working}
            onChange={(event) => intake.set_input(event.target.value)}
            onKeyDown={on_key_down}
          />
          <Button type="submit" disabled={state.working || state.input.trim() === ""}>
            Send
          </Button>
        </div>
        <p className="text-xs text-muted-foreground">Enter to send · Shift+Enter for a new line · nothing is saved until you confirm</p>
      </form>
      <CataloguePicker open={picker_open} onOpenChange={set_picker_open} planned={planned} onAdd={intake.add_chosen} />
      <ConfirmDialog open={start_over_open} onOpenChange={set_start_over_open}>
        <ConfirmDialogContent
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            focus_box.current();
          }}
        >
          <ConfirmDialogHeader>
            <ConfirmDialogTitle>Start over?</ConfirmDialogTitle>
            <ConfirmDialogDescription>
              This clears the conversation and everything it worked out, and takes you back to the first question. Nothing
              has been saved, so there is nothing to undo.
            </ConfirmDialogDescription>
          </ConfirmDialogHeader>
          <ConfirmDialogFooter>
            <ConfirmDialogCancel>Keep going</ConfirmDialogCancel>
            <ConfirmDialogAction variant="destructive" onClick={intake.start_over}>
              Start over
            </ConfirmDialogAction>
          </ConfirmDialogFooter>
        </ConfirmDialogContent>
      </ConfirmDialog>
    </div>
  );
}

type EntryActions = IntakeActions & { open_picker: () => void; open_start_over: () => void };

interface EntryListProps {
  entries: IntakeEntry[];
  working: boolean;
  busy: boolean;
  placed: boolean;
  rootInput: string;
  actions: EntryActions;
}

// Re-rendered when the conversation changes, not for each live step.
const EntryList = memo(function EntryList({ entries, working, busy, placed, rootInput, actions }: EntryListProps) {
  return entries.map((entry) => (
    <MessageScrollerItem key={entry.id} anchor={entry.kind === "user"} data-entry={entry.kind} data-message-id={entry.id}>
      <EntryView entry={entry} working={working} busy={busy} placed={placed} rootInput={rootInput} actions={actions} />
    </MessageScrollerItem>
  ));
});

function EntryView({ entry, working, busy, placed, rootInput, actions }: Omit<EntryListProps, "entries"> & { entry: IntakeEntry }) {
  switch (entry.kind) {
    case "user":
      return (
        <div className="ml-auto w-fit max-w-[80%] rounded-2xl bg-primary px-4 py-2 whitespace-pre-wrap text-primary-foreground">
          {entry.text}
        </div>
      );
    case "agent":
      return (
        <div className="flex flex-col gap-3">
          {entry.text.split("\n\n").map((paragraph, index) => (
            <p key={index} className="whitespace-pre-wrap">
              {paragraph}
            </p>
          ))}
          {entry.shortcuts && entry.shortcuts.length > 0 && (
            <div className="flex flex-wrap gap-2">
              {entry.shortcuts.map((shortcut, index) => (
                <Button key={index} variant="outline" size="sm" className="rounded-full" disabled={working} onClick={() => actions.send(shortcut)}>
                  {shortcut}
                </Button>
              ))}
            </div>
          )}
        </div>
      );
    case "activity":
      return <ActivityLog steps={entry.steps} />;
    case "recommendation":
      return (
        <RecommendationCard
          entry={entry}
          placed={placed}
          busy={working || busy}
          onBriefChange={actions.edit_brief}
          onRemove={actions.remove}
          onStart={actions.start_recommended}
          onAddAgents={actions.open_picker}
          onStartOver={actions.open_start_over}
        />
      );
    case "candidates":
      return (
        <CandidateList
          question={entry.question}
          candidates={entry.candidates}
          disabled={working || busy}
          onPick={actions.pick}
          onNone={actions.none_of_these}
        />
      );
    case "result":
      return <CompanyCard candidate={entry.candidate} creating={busy} onStart={actions.start_company} onNotThis={actions.not_this_company} />;
    case "error":
      return (
        <div className="flex flex-col items-start gap-2">
          <p className="text-sm text-destructive">{entry.text}</p>
          {rootInput !== "" && (
            <Button variant="outline" size="sm" disabled={busy} onClick={actions.start_as_typed}>
              {"Add “" + rootInput + "” as typed"}
            </Button>
          )}
        </div>
      );
  }
}

function LiveItem({ steps }: { steps: ResolveActivity[] }) {
  return (
    <MessageScrollerItem data-entry="live" className="flex flex-col gap-2">
      {steps.length > 0 && <ActivityLog steps={steps} live />}
      <span role="status" className="flex items-center gap-1 text-sm text-muted-foreground">
        <span aria-hidden className="flex gap-1">
          {[0, 150, 300].map((delay) => (
            <span key={delay} className="size-1.5 animate-bounce rounded-full bg-muted-foreground" style={{ animationDelay: `${delay}ms` }} />
          ))}
        </span>
        Working
      </span>
    </MessageScrollerItem>
  );
}

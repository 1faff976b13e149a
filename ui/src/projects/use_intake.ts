// The intake conversation's state and its calls: the interview in order mode,
// the entity lookup in company mode, and the hand-over of the new project.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  listen_entity_resolve_activity,
  project_interview,
  resolve_entity,
  type ResolveEntityInput,
} from "../native/command_bindings";
import type { CatalogueProduct, IntakeTurn, ResolveActivity, ResolveCandidate, ResolvedCompany, ResolveReply } from "../native/records";
import { error_text } from "../native/error_text";
import { use_native_event } from "../native/use_native_event";
import {
  add_agents,
  asks_about_named_company,
  entries_for_reply,
  last_brief,
  plan_from_turn,
  remove_agent,
  type IntakeEntry,
  type IntakeEntryBody,
} from "./intake_entries";
import { project_as_typed, project_from_company, project_from_recommendation, type IntakePlan, type NewProject } from "./new_project";

export const AUTOMATIC_ANSWER = "A general overview — the basics of the business.";
export const NONE_OF_THESE = "None of those — let me give you the website instead.";
export const NOT_THIS_COMPANY = "Understood — which company did you mean? Their website is the quickest way to put me right.";
const MAX_AUTOMATIC_ANSWERS = 2;

export interface IntakeState {
  entries: IntakeEntry[];
  input: string;
  working: boolean;
  mode: "order" | "company";
  transcript: string[];
  plan: IntakePlan | null;
  placed: boolean;
  /** The lookup's state to hand back, exactly as it came; null while there is none. */
  resolveState: unknown;
  rootInput: string;
  liveSteps: ResolveActivity[];
}

const INITIAL: IntakeState = {
  entries: [],
  input: "",
  working: false,
  mode: "order",
  transcript: [],
  plan: null,
  placed: false,
  resolveState: null,
  rootInput: "",
  liveSteps: [],
};

export interface IntakeProps {
  onCreate: (project: NewProject) => void;
  busy: boolean;
  error: string | null;
}

export function use_intake({ onCreate, busy, error }: IntakeProps) {
  const [state, set_state] = useState(INITIAL);
  // The same state, read and written synchronously: a second Enter in the same
  // tick must already see the first one's call in flight.
  const current = useRef(INITIAL);
  const alive = useRef(false);
  const counter = useRef(0);
  // Set by a create press, cleared when the projects page's creation ends.
  const creating = useRef(false);
  const on_create = useRef(onCreate);
  on_create.current = onCreate;

  const update = useCallback((change: (s: IntakeState) => Partial<IntakeState>) => {
    if (!alive.current) return;
    current.current = { ...current.current, ...change(current.current) };
    set_state(current.current);
  }, []);

  const add = useCallback(
    (bodies: IntakeEntryBody[], more: Partial<IntakeState> = {}) =>
      update((s) => ({
        ...more,
        entries: [...s.entries, ...bodies.map((body) => ({ ...body, id: `row-${counter.current++}` }) as IntakeEntry)],
      })),
    [update],
  );

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  use_native_event(
    listen_entity_resolve_activity,
    (step) => step && update((s) => ({ liveSteps: [...s.liveSteps, step as ResolveActivity] })),
    [],
  );

  // The creation has ended; a failure (error turning from none to a text) offers the buttons again.
  useEffect(() => {
    if (!busy) creating.current = false;
  }, [busy]);
  const last_error = useRef(error);
  useEffect(() => {
    if (last_error.current === null && error !== null) {
      creating.current = false;
      update(() => ({ placed: false }));
    }
    last_error.current = error;
  }, [error, update]);

  const lookup = useCallback(
    async (request: ResolveEntityInput) => {
      if (!alive.current) return;
      const reply = (await resolve_entity(request)) as ResolveReply;
      const { entries, state } = entries_for_reply(reply ?? {});
      add(entries, state === undefined ? {} : { resolveState: state });
    },
    [add],
  );

  const interview = useCallback(
    async (message: string) => {
      let turn = ((await project_interview(current.current.transcript, message)) ?? {}) as IntakeTurn;
      update(() => ({ transcript: turn.transcript ?? [] }));
      for (let sent = 0; sent < MAX_AUTOMATIC_ANSWERS && asks_about_named_company(turn); sent++) {
        if (!alive.current) return;
        turn = ((await project_interview(turn.transcript ?? [], AUTOMATIC_ANSWER)) ?? {}) as IntakeTurn;
        update(() => ({ transcript: turn.transcript ?? [] }));
      }
      if (turn.kind === "question") return add([{ kind: "agent", text: turn.text ?? "" }]);
      const plan = plan_from_turn(turn);
      if (plan.subjectKind !== "company") {
        const card = { projectTitle: plan.projectTitle ?? "", recommendations: turn.recommendations ?? [], brief: plan.rationale ?? "" };
        return add([{ kind: "recommendation", ...card }], { plan });
      }
      const name = plan.subjectName ?? "";
      const text = `${plan.rationale ?? ""}\n\nLet me make sure I have the right ${name}.`;
      add([{ kind: "agent", text }], { plan, mode: "company", rootInput: name });
      await lookup({ input: name, domain: plan.subjectDomain });
    },
    [add, update, lookup],
  );

  /** One call with the box and the live log around it; false when a call is already in flight. */
  const step = useCallback(
    (shown: IntakeEntryBody, work: () => Promise<void>): boolean => {
      if (current.current.working) return false;
      add([shown], { working: true, liveSteps: [] });
      void work()
        .catch((failure) => add([{ kind: "error", text: error_text(failure) }]))
        .finally(() => update(() => ({ working: false, liveSteps: [] })));
      return true;
    },
    [add, update],
  );

  const send = useCallback(
    (raw: string) => {
      const text = raw.trim();
      if (text === "" || current.current.working) return;
      update(() => ({ input: "" }));
      const { mode, plan, resolveState, rootInput } = current.current;
      const domain = plan?.subjectDomain ?? null;
      step({ kind: "user", text }, () => {
        if (mode === "order") return interview(text);
        if (resolveState == null) {
          update(() => ({ rootInput: text }));
          return lookup({ input: text, domain });
        }
        return lookup({ input: rootInput, domain, answer: text, selectedUuid: null, state: resolveState });
      });
    },
    [step, update, interview, lookup],
  );

  const pick = useCallback(
    (candidate: ResolveCandidate) => {
      const { rootInput, resolveState } = current.current;
      step({ kind: "user", text: candidate.name }, () =>
        lookup({ input: rootInput, domain: candidate.website ?? null, answer: candidate.name, selectedUuid: candidate.uuid, state: resolveState }),
      );
    },
    [step, lookup],
  );

  const none_of_these = useCallback(() => {
    const { rootInput, resolveState } = current.current;
    step({ kind: "user", text: NONE_OF_THESE }, () =>
      lookup({ input: rootInput, domain: null, answer: NONE_OF_THESE, selectedUuid: null, state: resolveState }),
    );
  }, [step, lookup]);

  const not_this_company = useCallback(() => add([{ kind: "agent", text: NOT_THIS_COMPANY }]), [add]);

  const create = useCallback(
    (make: (plan: IntakePlan, s: IntakeState) => NewProject) => {
      const s = current.current;
      if (!s.plan || creating.current || busy) return;
      creating.current = true;
      update(() => ({ placed: true }));
      on_create.current(make(s.plan, s));
    },
    [busy, update],
  );

  const start_recommended = useCallback(() => {
    if (current.current.working) return;
    create((plan, s) => project_from_recommendation(plan, last_brief(s.entries)));
  }, [create]);
  const start_company = useCallback(
    (candidate: ResolvedCompany) => create((plan, s) => project_from_company(plan, candidate, s.rootInput)),
    [create],
  );
  const start_as_typed = useCallback(() => create((plan, s) => project_as_typed(plan, s.rootInput)), [create]);

  const set_input = useCallback((input: string) => update(() => ({ input })), [update]);
  const remove = useCallback((sku: string) => update((s) => remove_agent(s.entries, s.plan, sku)), [update]);
  const add_chosen = useCallback(
    (chosen: CatalogueProduct[]) => update((s) => add_agents(s.entries, s.plan, chosen)),
    [update],
  );
  const edit_brief = useCallback(
    (id: string, brief: string) =>
      update((s) => ({ entries: s.entries.map((e) => (e.id === id && e.kind === "recommendation" ? { ...e, brief } : e)) })),
    [update],
  );
  // The entry counter carries on, so no id is ever used twice.
  const start_over = useCallback(() => update(() => ({ ...INITIAL })), [update]);

  const actions = useMemo(
    () => ({
      send,
      set_input,
      pick,
      none_of_these,
      not_this_company,
      start_recommended,
      start_company,
      start_as_typed,
      remove,
      add_chosen,
      edit_brief,
      start_over,
    }),
    [send, set_input, pick, none_of_these, not_this_company, start_recommended, start_company, start_as_typed, remove, add_chosen, edit_brief, start_over],
  );
  return { state, actions };
}

export type IntakeActions = ReturnType<typeof use_intake>["actions"];

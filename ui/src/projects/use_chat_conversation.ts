// The turns of a project's chat, the question in flight and its streamed answer.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  listen_project_chat_citation,
  listen_project_chat_delta,
  listen_project_chat_retrieval,
  project_chat_history,
} from "../native/command_bindings";
import type { ChatCitation, ChatTurn } from "../native/records";
import { use_native_event } from "../native/use_native_event";
import { error_text } from "../native/error_text";
import { listen_chat_settled, run_project_chat, running_chat, use_running_chat } from "./running_chat";
import { use_is_current } from "../kit/use_is_current";
import { ReplyOrder } from "../kit/reply_order";

export interface PendingAnswer {
  text: string;
  citations: ChatCitation[];
  retrieval: number | null;
}

const turns_of = (reply: unknown): ChatTurn[] | null => (reply as { turns?: ChatTurn[] } | null)?.turns ?? null;

const LOCAL = "local-";

function provisional_turn(content: string): ChatTurn {
  const now = Date.now();
  return {
    cuid: LOCAL + now,
    role: "user",
    content,
    citations: [],
    model: null,
    retrievedCount: null,
    errorMessage: null,
    createdAt: new Date(now).toISOString(),
    recommendedProducts: [],
    suggestedDocument: null,
  };
}

/**
 * One screen's chat with one project (the screen is made afresh for each
 * project). While any question of the page is in flight the screen is busy;
 * it takes stream events only for the question it sent itself.
 */
export function use_chat_conversation(projectUuid: string | null) {
  const [turns, set_turns] = useState<ChatTurn[]>([]);
  const [pending, set_pending] = useState<PendingAnswer | null>(null);
  const [busy, set_busy] = useState(false);
  const [sendError, set_send_error] = useState<string | null>(null);
  const accepting = useRef(false);
  const owner = useRef({}).current;
  const is_current = use_is_current(projectUuid ?? "");
  const history_order = useRef(new ReplyOrder()).current;
  const running = use_running_chat();

  /**
   * Reads the turns again. The read after an answer replaces the question sent
   * with the stored one; any other keeps the questions sent since it began.
   */
  const read_history = useCallback(async (answered = false) => {
    if (!projectUuid) return null;
    const n = history_order.next();
    try {
      const turns = turns_of(await project_chat_history(projectUuid));
      if (turns && is_current(projectUuid) && history_order.take(n))
        set_turns((shown) => (answered ? turns : [...turns, ...shown.filter((t) => t.cuid.startsWith(LOCAL))]));
      return turns;
    } catch (error) {
      console.warn("[chat]", error);
      return null;
    }
  }, [projectUuid, is_current, history_order]);

  useEffect(() => {
    void read_history();
  }, [read_history]);

  // A question sent by another screen (this project's chat before it was
  // reopened) has been answered: its turns are in the history now.
  useEffect(
    () =>
      listen_chat_settled((finished) => {
        if (finished.owner !== owner && finished.projectUuid === projectUuid) void read_history();
      }),
    [owner, projectUuid, read_history],
  );

  const taking_events = () => accepting.current && running_chat()?.owner === owner;
  use_native_event(listen_project_chat_retrieval, ({ passages }) => {
    if (taking_events() && typeof passages === "number") set_pending((p) => p && { ...p, retrieval: passages });
  }, []);
  use_native_event(listen_project_chat_delta, (text) => {
    if (taking_events() && typeof text === "string") set_pending((p) => p && { ...p, text: p.text + text });
  }, []);
  use_native_event(listen_project_chat_citation, (citation) => {
    if (taking_events() && citation && typeof citation === "object")
      set_pending((p) => p && { ...p, citations: [...p.citations, citation as ChatCitation] });
  }, []);

  /** Sends a question; false when there was nothing to send or the chat is busy. */
  const send = useCallback(
    (input: string): boolean => {
      const message = input.trim();
      if (!message || !projectUuid || busy || running_chat()) return false;
      set_send_error(null);
      set_busy(true);
      accepting.current = true;
      set_turns((t) => [...t, provisional_turn(message)]);
      set_pending({ text: "", citations: [], retrieval: null });
      void (async () => {
        try {
          const reply = (await run_project_chat(owner, projectUuid, message)) as { turn?: ChatTurn } | null;
          accepting.current = false;
          if (!is_current(projectUuid)) return;
          const reread = await read_history(true);
          if (!reread && is_current(projectUuid) && reply?.turn) set_turns((t) => [...t, reply.turn!]);
        } catch (error) {
          if (is_current(projectUuid)) set_send_error(error_text(error));
        } finally {
          accepting.current = false;
          if (is_current(projectUuid)) {
            set_busy(false);
            set_pending(null);
          }
        }
      })();
      return true;
    },
    [projectUuid, busy, owner, is_current, read_history],
  );

  return { turns, pending, busy: busy || running !== null, sendError, send };
}

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { artifact_brief, artifact_brief_history } from "../native/command_bindings";
import type { BriefReply, BriefSuggestion, BriefTurn } from "../native/records";
import { error_text } from "../native/error_text";
import { Button } from "../kit/Button";
import { SendIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { ReplyOrder } from "../kit/reply_order";
import { sends_message } from "../kit/send_key";
import { use_is_current } from "../kit/use_is_current";
import { DocumentHeader } from "./BackToChat";
import { MarkdownText } from "./MarkdownText";
import { NoteCapture } from "./NoteCapture";
import { unrecorded, unsettled_sends, type UnsettledSend } from "./unsettled_sends";

export interface DocumentBriefingProps {
  projectUuid: string;
  cuid: string;
  title: string;
  onBack: () => void;
  onWrite: () => void;
  onAddResearch: (sku: string) => void;
  /** Why the last "Write it" failed: shown, with "Write it" offered again. */
  writeError?: string | null;
}

interface BriefState {
  complete: boolean;
  sections: unknown[] | null;
  suggestions: BriefSuggestion[];
}

/** The "Ready to write" line; the section count only when the last answer listed sections. */
export function ready_text(sections: unknown[] | null): string {
  const count = sections && sections.length > 0 ? ` — ${sections.length} sections` : "";
  return `Ready to write${count}. You can keep talking to change it first.`;
}

export function DocumentBriefing({ projectUuid, cuid, title, onBack, onWrite, onAddResearch, writeError = null }: DocumentBriefingProps) {
  const shown_key = `${projectUuid}\n${cuid}`;
  const is_current = use_is_current(shown_key);
  const [turns, set_turns] = useState<BriefTurn[]>([]);
  const [opener, set_opener] = useState<string | null>(null);
  const [text, set_text] = useState("");
  const [sending, set_sending] = useState(false);
  const [error, set_error] = useState(writeError);
  const [brief, set_brief] = useState<BriefState>({ complete: writeError !== null, sections: null, suggestions: [] });
  const sending_now = useRef(false);
  const history_order = useRef(new ReplyOrder()).current;
  // How many turns the last read gave: the service's, without local ones.
  const service_turns = useRef(0);
  const end = useRef<HTMLDivElement | null>(null);

  // The message goes back into the box, before anything typed since.
  const put_back = (message: string) => set_text((typed) => (typed ? `${message}\n${typed}` : message));

  /**
   * Replaces the turns unless a newer read has answered; answers the turns, or
   * null when the call failed or its answer was not applied.
   */
  const load_history = (show_failure: boolean): Promise<BriefTurn[] | null> => {
    const key = shown_key;
    const n = history_order.next();
    return artifact_brief_history(projectUuid, cuid).then(
      (reply) => {
        if (!is_current(key) || !history_order.take(n)) return null;
        const history = reply as { turns?: BriefTurn[]; opener?: unknown } | null;
        const loaded = history?.turns ?? [];
        set_turns(loaded);
        service_turns.current = loaded.length;
        set_opener(typeof history?.opener === "string" ? history.opener : null);
        // Failed sends of this document, from this view or an earlier one: those
        // the read does not hold go back into the box, in the order they were sent.
        for (const { message } of unrecorded(unsettled_sends.get(key) ?? [], loaded).reverse()) put_back(message);
        unsettled_sends.delete(key);
        return loaded;
      },
      (failure: unknown) => {
        if (show_failure && is_current(key)) set_error(error_text(failure));
        return null;
      },
    );
  };

  useEffect(() => {
    void load_history(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shown_key]);

  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [turns, sending]);

  const send = async () => {
    const message = text.trim();
    if (sending_now.current || message === "") return;
    const key = shown_key;
    const before = service_turns.current;
    sending_now.current = true;
    set_text("");
    set_error(null);
    set_sending(true);
    set_turns((shown) => [...shown, { cuid: `pending-${Date.now()}`, role: "user", content: message }]);
    try {
      const reply = (await artifact_brief(projectUuid, cuid, message)) as BriefReply | null;
      if (!is_current(key)) return;
      set_brief({
        complete: reply?.complete === true,
        sections: Array.isArray(reply?.sections) ? reply.sections : null,
        suggestions: reply?.suggestions ?? [],
      });
      await load_history(true);
    } catch (failure) {
      // Whether the service kept it is for the next read of this document to
      // say (back into the box if not), even once another document is shown.
      const sent: UnsettledSend = { message, turns_before: before };
      unsettled_sends.set(key, [...(unsettled_sends.get(key) ?? []), sent]);
      const reloaded = await load_history(false);
      if (is_current(key) && !(reloaded && unrecorded([sent], reloaded).length === 0)) set_error(error_text(failure));
    } finally {
      sending_now.current = false;
      if (is_current(key)) set_sending(false);
    }
  };

  const on_key_down = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!sends_message(event)) return;
    event.preventDefault();
    void send();
  };

  return (
    <div data-slot="document-briefing" className="flex min-h-0 flex-1 flex-col">
      <DocumentHeader title={title} onBack={onBack}>
        <span className="text-xs text-muted-foreground">Briefing</span>
      </DocumentHeader>
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-6 py-4">
        {turns.length === 0 && opener !== null && (
          <NoteCapture source="document" label={title} projectUuid={projectUuid}>
            <MarkdownText data-role="assistant" className="md text-sm" text={opener} />
          </NoteCapture>
        )}
        {turns.map((turn) =>
          turn.role === "user" ? (
            <p
              key={turn.cuid}
              data-role="user"
              className="max-w-[80%] self-end rounded-lg bg-primary px-3 py-2 text-sm whitespace-pre-wrap text-primary-foreground"
            >
              {turn.content}
            </p>
          ) : (
            <NoteCapture key={turn.cuid} source="document" label={title} projectUuid={projectUuid}>
              <MarkdownText data-role="assistant" className="md text-sm" text={turn.content ?? ""} />
            </NoteCapture>
          ),
        )}
        {sending && (
          <p className="flex items-center gap-2 text-sm text-muted-foreground">
            <Spinner /> Thinking
          </p>
        )}
        {brief.suggestions.length > 0 && (
          <section className="flex flex-col gap-2 rounded-md border p-3">
            <h2 className="text-sm font-medium">Research that would fill the gaps</h2>
            {brief.suggestions.map((suggestion) => (
              <div key={suggestion.sku} className="flex items-start gap-2 text-sm">
                <div className="flex-1">
                  <p className="font-medium">{suggestion.name}</p>
                  {suggestion.why && <p className="text-xs text-muted-foreground">{suggestion.why}</p>}
                </div>
                <span title={suggestion.blockedReason ?? undefined}>
                  <Button
                    size="xs"
                    variant="outline"
                    disabled={suggestion.orderable !== true}
                    title={suggestion.blockedReason ?? undefined}
                    onClick={() => onAddResearch(suggestion.sku)}
                  >
                    Add
                  </Button>
                </span>
              </div>
            ))}
          </section>
        )}
        {error !== null && <p className="text-sm text-destructive">{error}</p>}
        {brief.complete && (
          <div data-slot="ready-to-write" className="flex items-center gap-3 rounded-md border border-primary/40 bg-primary/5 p-3 text-sm">
            <p className="flex-1">{ready_text(brief.sections)}</p>
            <Button size="sm" onClick={onWrite}>
              Write it
            </Button>
          </div>
        )}
        <div ref={end} />
      </div>
      <div className="flex items-end gap-2 border-t px-4 py-3">
        <textarea
          rows={2}
          value={text}
          placeholder="What does this document need to do?"
          onChange={(event) => set_text(event.target.value)}
          onKeyDown={on_key_down}
          className="min-h-0 flex-1 resize-none rounded-md border bg-background px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
        />
        <Button size="icon" aria-label="Send" disabled={text.trim() === "" || sending} onClick={() => void send()}>
          <SendIcon aria-hidden="true" />
        </Button>
      </div>
    </div>
  );
}

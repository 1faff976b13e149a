import { useCallback, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import type { ChatTurn, ProjectListItem, ReportListItem } from "../native/records";
import { render_markdown } from "../markdown/render_markdown";
import { error_text } from "../native/error_text";
import {
  MessageScroller,
  MessageScrollerButton,
  MessageScrollerContent,
  MessageScrollerItem,
  MessageScrollerViewport,
} from "../kit/MessageScroller";
import { Button } from "../kit/Button";
import { Spinner } from "../kit/Spinner";
import { ArrowUpIcon } from "../kit/icons";
import { own_entry } from "../kit/own_entry";
import { NoteCapture } from "../files/NoteCapture";
import { SuggestedDocumentCard, type StartedDocument } from "../files/SuggestedDocumentCard";
import { pick_and_upload_documents, upload_failure_lines } from "../files/upload_documents";
import { ChatEmptyState } from "./ChatEmptyState";
import { RecommendedProductsList } from "./RecommendedProductsList";
import { ScrollToEndOnChange } from "./ScrollToEndOnChange";
import { SourcesRow } from "./SourcesRow";
import { StartResearchDialog } from "./StartResearchDialog";
import { TurnTime } from "./TurnTime";
import { choose_empty_state, is_runnable, retrieval_line } from "./chat_empty_state";
import { use_chat_conversation, type PendingAnswer } from "./use_chat_conversation";
import { use_project_research } from "./use_project_research";
import { use_throttled_markdown } from "../markdown/use_throttled_markdown";
import { use_is_current } from "../kit/use_is_current";
import { sends_message } from "../kit/send_key";

export interface ProjectChatProps {
  project: ProjectListItem;
  onOpenDocument: (cuid: string) => void;
  onOpenReport: (report: ReportListItem) => void;
  onOpenArtifact: (cuid: string) => void;
}

/**
 * The chat of the open project. The workspace keeps it across a switch of
 * projects; each project gets a fresh screen, so nothing of one project's
 * chat, products or answers in flight reaches another's.
 */
export function ProjectChat(props: ProjectChatProps) {
  return <ProjectChatScreen key={props.project.uuid ?? ""} {...props} />;
}

const MAX_INPUT_HEIGHT_PX = 200;

function grow_to_content(area: HTMLTextAreaElement | null) {
  if (!area) return;
  area.style.height = "auto";
  area.style.height = `${Math.min(area.scrollHeight, MAX_INPUT_HEIGHT_PX)}px`;
}

function use_upload(projectUuid: string | null) {
  const [uploading, set_uploading] = useState(false);
  const [uploadError, set_upload_error] = useState<string | null>(null);
  const is_current = use_is_current(projectUuid ?? "");
  const upload = useCallback(async () => {
    if (!projectUuid) return;
    set_upload_error(null);
    set_uploading(true);
    try {
      const outcome = await pick_and_upload_documents(projectUuid);
      if (!outcome.cancelled && outcome.failures.length > 0 && is_current(projectUuid))
        set_upload_error(upload_failure_lines(outcome.failures));
    } catch (error) {
      if (is_current(projectUuid)) set_upload_error(error_text(error));
    } finally {
      if (is_current(projectUuid)) set_uploading(false);
    }
  }, [projectUuid, is_current]);
  return { uploading, uploadError, upload };
}

function PendingItem({ pending, projectName, onOpenDocument, rendered }: {
  pending: PendingAnswer;
  projectName: string;
  onOpenDocument: (cuid: string) => void;
  rendered: string;
}) {
  return (
    <MessageScrollerItem data-pending-answer className="flex flex-col gap-2">
      {pending.text === "" ? (
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          <Spinner />
          {retrieval_line(projectName, pending.retrieval)}
        </div>
      ) : (
        <div className="md">
          <div dangerouslySetInnerHTML={{ __html: rendered }} />
          <span aria-hidden="true" className="typing-dots inline-flex gap-1 text-muted-foreground">
            <span className="animate-pulse">•</span>
            <span className="animate-pulse [animation-delay:150ms]">•</span>
            <span className="animate-pulse [animation-delay:300ms]">•</span>
          </span>
        </div>
      )}
      <SourcesRow citations={pending.citations} onOpenDocument={onOpenDocument} />
    </MessageScrollerItem>
  );
}

function ProjectChatScreen({ project, onOpenDocument, onOpenReport, onOpenArtifact }: ProjectChatProps) {
  const projectUuid = project.uuid || null;
  const projectName = project.name ?? "";
  const chat = use_chat_conversation(projectUuid);
  const research = use_project_research(projectUuid);
  const { uploading, uploadError, upload } = use_upload(projectUuid);
  const [inputText, set_input_text] = useState("");
  const [startedDocuments, set_started_documents] = useState<Record<string, StartedDocument>>({});
  const renderedPending = use_throttled_markdown(chat.pending?.text ?? "");
  const input_area = useRef<HTMLTextAreaElement | null>(null);
  useLayoutEffect(() => grow_to_content(input_area.current), [inputText]);

  // Each answer is rendered once per change of the turns, not on every repaint.
  const answer_html = useMemo(
    () => new Map(chat.turns.filter((t) => t.role !== "user").map((t) => [t.cuid, render_markdown(t.content ?? "")])),
    [chat.turns],
  );

  const send = () => {
    if (chat.send(inputText)) set_input_text("");
  };
  const on_key_down = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!sends_message(event)) return;
    event.preventDefault();
    send();
  };

  const empty = chat.turns.length === 0 && !chat.pending;
  const runnable = research.products.filter(is_runnable);

  const render_turn = (turn: ChatTurn) => {
    if (turn.role === "user") {
      return (
        <MessageScrollerItem key={turn.cuid} anchor className="flex flex-col items-end gap-1">
          <div className="max-w-[85%] rounded-2xl bg-muted px-4 py-2 text-sm whitespace-pre-wrap">{turn.content}</div>
          <TurnTime createdAt={turn.createdAt} align="end" />
        </MessageScrollerItem>
      );
    }
    return (
      <MessageScrollerItem key={turn.cuid} className="flex flex-col gap-2">
        <NoteCapture source="chat" label={projectName} projectUuid={projectUuid ?? ""}>
          <div className="md" dangerouslySetInnerHTML={{ __html: answer_html.get(turn.cuid) ?? "" }} />
        </NoteCapture>
        {turn.errorMessage && <p className="text-sm text-destructive">{turn.errorMessage}</p>}
        <SourcesRow citations={turn.citations ?? []} onOpenDocument={onOpenDocument} />
        {projectUuid && (
          <RecommendedProductsList
            products={turn.recommendedProducts ?? []}
            projectUuid={projectUuid}
            reportsBySku={research.reportsBySku}
            onOpenReport={onOpenReport}
          />
        )}
        {turn.suggestedDocument && (
          <SuggestedDocumentCard
            suggestion={turn.suggestedDocument}
            projectUuid={projectUuid}
            started={own_entry(startedDocuments, turn.cuid) ?? null}
            onStarted={(cuid, title) => set_started_documents((s) => ({ ...s, [turn.cuid]: { cuid, title } }))}
            onOpenArtifact={onOpenArtifact}
          />
        )}
        <TurnTime createdAt={turn.createdAt} align="start" />
      </MessageScrollerItem>
    );
  };

  return (
    <div data-slot="project-chat" className="flex h-full min-h-0 flex-col">
      <MessageScroller className="flex-1">
        {/* A fresh viewport when the turns first arrive, so it opens at the latest question. */}
        <MessageScrollerViewport key={empty ? "empty" : "turns"} startAtLastAnchor previousPeek={64}>
          {empty ? (
            <ChatEmptyState
              state={choose_empty_state(research.products, research.researchStarted)}
              projectName={projectName}
              products={research.products}
              researchStarted={research.researchStarted}
              removing={research.removing}
              uploading={uploading}
              uploadError={uploadError}
              onUpload={() => void upload()}
              onRemove={(product) => void research.remove(product)}
              onRunResearch={() => research.setRunDialogOpen(true)}
            />
          ) : (
            <MessageScrollerContent className="mx-auto w-full max-w-3xl px-4 py-6">
              {chat.turns.map(render_turn)}
              {chat.pending && (
                <PendingItem
                  key="pending"
                  pending={chat.pending}
                  projectName={projectName}
                  onOpenDocument={onOpenDocument}
                  rendered={renderedPending}
                />
              )}
              <ScrollToEndOnChange turnCount={chat.turns.length} renderedLength={renderedPending.length} />
            </MessageScrollerContent>
          )}
        </MessageScrollerViewport>
        <MessageScrollerButton />
      </MessageScroller>

      <div className="mx-auto flex w-full max-w-3xl flex-col gap-2 px-4 pb-4">
        {chat.sendError && <p className="text-sm whitespace-pre-line text-destructive">{chat.sendError}</p>}
        <div className="flex items-end gap-2 rounded-xl border bg-background p-2 shadow-xs">
          <textarea
            rows={1}
            value={inputText}
            ref={input_area}
            onChange={(event) => set_input_text(event.target.value)}
            onKeyDown={on_key_down}
            disabled={chat.busy}
            placeholder={`Ask about ${projectName}…`}
            className="max-h-[200px] min-h-9 flex-1 resize-none bg-transparent px-2 py-1.5 text-sm outline-none placeholder:text-muted-foreground disabled:opacity-50"
          />
          <Button size="icon-sm" aria-label="Send" disabled={chat.busy || inputText.trim() === ""} onClick={send}>
            {chat.busy ? <Spinner /> : <ArrowUpIcon aria-hidden="true" />}
          </Button>
        </div>
        <p className="text-center text-xs text-muted-foreground">Answers come only from this project’s own documents and research</p>
      </div>

      <StartResearchDialog
        open={research.runDialogOpen}
        onOpenChange={research.setRunDialogOpen}
        projectName={projectName}
        runnable={runnable}
        starting={research.starting}
        runError={research.runError}
        onStart={research.start}
      />
    </div>
  );
}

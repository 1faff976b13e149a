import type { ProjectProduct } from "../native/records";
import { Button } from "../kit/Button";
import { EmptyContent, EmptyDescription, EmptyHeader, EmptyIcon, EmptyState, EmptyTitle } from "../kit/EmptyState";
import { Item, ItemActions, ItemContent, ItemDescription, ItemGroup, ItemTitle } from "../kit/Item";
import { Spinner } from "../kit/Spinner";
import { Trash2Icon, UploadIcon } from "../kit/icons";
import type { ChatEmptyState as EmptyStateChoice } from "./chat_empty_state";

export interface ChatEmptyStateProps {
  state: EmptyStateChoice;
  projectName: string;
  products: readonly ProjectProduct[];
  researchStarted: boolean;
  removing: string | null;
  uploading: boolean;
  uploadError: string | null;
  onUpload: () => void;
  onRemove: (product: ProjectProduct) => void;
  onRunResearch: () => void;
}

function UploadError({ text }: { text: string | null }) {
  if (!text) return null;
  return <p className="text-sm whitespace-pre-line text-destructive">{text}</p>;
}

function ResearchRunning({ uploading, uploadError, onUpload }: Pick<ChatEmptyStateProps, "uploading" | "uploadError" | "onUpload">) {
  return (
    <EmptyState>
      <EmptyHeader>
        <EmptyIcon variant="icon">
          <Spinner />
        </EmptyIcon>
        <EmptyTitle>Research is running</EmptyTitle>
        <EmptyDescription className="whitespace-pre-line">
          {"This takes a few minutes. When it finishes, the findings appear under Research — each one cited back to a source — and you can ask questions of them here.\n\nIn the meantime, upload any documents you already hold. They are indexed into the same private database, so the research and your own files end up answerable together."}
        </EmptyDescription>
      </EmptyHeader>
      <EmptyContent>
        <Button variant="outline" size="sm" disabled={uploading} onClick={onUpload}>
          {uploading ? <Spinner /> : <UploadIcon aria-hidden="true" />}
          Upload documents
        </Button>
        <UploadError text={uploadError} />
      </EmptyContent>
    </EmptyState>
  );
}

function ResearchFinished({ completed }: { completed: number }) {
  const one = completed === 1;
  return (
    <EmptyState>
      <EmptyHeader>
        <EmptyTitle>{one ? "The research is in" : `${completed} research reports are in`}</EmptyTitle>
        <EmptyDescription>
          {`Open ${one ? "it" : "them"} under Research to read the report, the findings behind it, and the independent audit. Or ask a question here — answers are drawn from this project's own research and documents, and cited back to them.`}
        </EmptyDescription>
      </EmptyHeader>
    </EmptyState>
  );
}

function StartHere({
  projectName,
  products,
  runnable,
  researchStarted,
  removing,
  uploadError,
  onRemove,
  onRunResearch,
}: ChatEmptyStateProps & { runnable: readonly ProjectProduct[] }) {
  return (
    <EmptyState>
      <EmptyHeader>
        <EmptyTitle>{`How can I help with ${projectName}?`}</EmptyTitle>
        <EmptyDescription>
          {products.length > 0
            ? "Ask a question, or run what's below — everything it produces lands in a private database belonging to this project alone, secure and searchable, and you can ask about it here."
            : "Ask a question, say what you're trying to find out, or add files you already hold — everything ends up in a private database belonging to this project alone, and every answer is drawn from it."}
        </EmptyDescription>
      </EmptyHeader>
      <EmptyContent className="max-w-md">
        {products.length > 0 && (
          <ItemGroup className="w-full gap-1.5">
            {products.map((product) => (
              <Item key={product.cuid} role="listitem" variant="outline" size="sm" className="text-left">
                <ItemContent>
                  <ItemTitle>{product.name}</ItemTitle>
                  {product.why && <ItemDescription>{product.why}</ItemDescription>}
                </ItemContent>
                {product.status === "intended" && !researchStarted && (
                  <ItemActions>
                    <Button
                      variant="ghost"
                      size="icon-xs"
                      aria-label={`Remove ${product.name}`}
                      title="Remove from this project"
                      disabled={removing === product.cuid}
                      onClick={() => onRemove(product)}
                    >
                      {removing === product.cuid ? <Spinner /> : <Trash2Icon aria-hidden="true" />}
                    </Button>
                  </ItemActions>
                )}
              </Item>
            ))}
          </ItemGroup>
        )}
        {runnable.length > 0 && <Button onClick={onRunResearch}>Run research</Button>}
        <UploadError text={uploadError} />
      </EmptyContent>
    </EmptyState>
  );
}

/** Where the project stands, while its chat is still empty. */
export function ChatEmptyState(props: ChatEmptyStateProps) {
  const { state } = props;
  switch (state.kind) {
    case "running":
      return <ResearchRunning {...props} />;
    case "finished":
      return <ResearchFinished completed={state.completed} />;
    case "start":
      return <StartHere {...props} runnable={state.runnable} />;
  }
}

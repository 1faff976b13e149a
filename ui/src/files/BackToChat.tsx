import type { ReactNode } from "react";
import { Button } from "../kit/Button";
import { ArrowLeftIcon } from "../kit/icons";

export function BackToChatButton({ onBack }: { onBack: () => void }) {
  return (
    <Button variant="ghost" size="sm" onClick={onBack}>
      <ArrowLeftIcon aria-hidden="true" />
      Back to chat
    </Button>
  );
}

/** The document view's header: back to the chat, the title, and what the view is doing. */
export function DocumentHeader({ title, onBack, children }: { title: string; onBack: () => void; children?: ReactNode }) {
  return (
    <header className="flex items-center gap-2 border-b px-4 py-2">
      <BackToChatButton onBack={onBack} />
      <h1 className="flex-1 truncate text-base font-semibold">{title}</h1>
      {children}
    </header>
  );
}

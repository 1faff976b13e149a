// Regions whose selected passages can become notes, and the provider that
// offers a floating "New Note" button over such a selection.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { StickyNoteIcon } from "../kit/icons";
import { createPortal } from "react-dom";
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "../kit/menus";
import { Button } from "../kit/Button";
import { hand_focus_over } from "../kit/return_focus";
import { NewNoteDialog, type NoteDraft } from "./NewNoteDialog";

export type { NoteDraft } from "./NewNoteDialog";

/** Opens the new-note dialog for a draft quoted from `passage`, the element the passage is in. */
type Capture = (draft: NoteDraft, passage: Element | null) => void;

const CaptureContext = createContext<Capture | null>(null);

function selected_text(selection: Selection | null): string | null {
  const text = selection?.toString().trim() ?? "";
  return text === "" ? null : text;
}

export interface NoteCaptureProps {
  source: string;
  label: string;
  projectUuid: string;
  className?: string;
  children: ReactNode;
}

/** A region around text that can be quoted; its context menu offers "New Note". */
export function NoteCapture({ source, label, projectUuid, className, children }: NoteCaptureProps) {
  const capture = useContext(CaptureContext);
  // Read when the menu opens: pressing a menu item may already collapse the selection.
  const selection = useRef<string | null>(null);
  const pressed = useRef<Element | null>(null);
  return (
    <ContextMenu onOpenChange={(open) => open && (selection.current = selected_text(document.getSelection()))}>
      <ContextMenuTrigger asChild>
        <div
          data-note-source={source}
          data-note-label={label}
          data-note-project={projectUuid}
          className={className}
          onContextMenu={(event) => (pressed.current = event.target as Element)}
        >
          {children}
        </div>
      </ContextMenuTrigger>
      <ContextMenuContent>
        <ContextMenuItem
          onSelect={() => capture?.({ projectUuid, source, sourceLabel: label, selectedText: selection.current }, pressed.current)}
        >
          <StickyNoteIcon aria-hidden="true" />
          New Note
        </ContextMenuItem>
      </ContextMenuContent>
    </ContextMenu>
  );
}

export interface NoteOffer {
  draft: NoteDraft;
  /** The element the selection starts in. */
  passage: Element;
  /** Viewport coordinates of the point just above the selection's centre. */
  left: number;
  top: number;
}

const BUTTON_GAP = 6;

/** What a selection offers: a draft and where to float its button, or null for no button. */
export function note_offer(selection: Selection | null): NoteOffer | null {
  const text = selected_text(selection);
  if (!selection || text === null || selection.rangeCount === 0) return null;
  const anchor = selection.anchorNode;
  const element = anchor instanceof Element ? anchor : anchor?.parentElement;
  const region = element?.closest("[data-note-source]");
  if (!region) return null;
  const rect = selection.getRangeAt(0).getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) return null;
  return {
    draft: {
      projectUuid: region.getAttribute("data-note-project") ?? "",
      source: region.getAttribute("data-note-source") ?? "document",
      sourceLabel: region.getAttribute("data-note-label"),
      selectedText: text,
    },
    passage: element!,
    left: rect.left + rect.width / 2,
    top: rect.top - BUTTON_GAP,
  };
}

/** Supplies note capture to the regions inside it and owns the new-note dialog. */
export function NoteCaptureProvider({ children }: { children: ReactNode }) {
  const [offer, setOffer] = useState<NoteOffer | null>(null);
  const [draft, setDraft] = useState<NoteDraft | null>(null);

  useEffect(() => {
    const on_change = () => setOffer(note_offer(document.getSelection()));
    document.addEventListener("selectionchange", on_change);
    return () => document.removeEventListener("selectionchange", on_change);
  }, []);

  // The floating button never takes focus: once the dialog closes, focus goes
  // to the passage's section (or its region when it has none).
  const capture = useCallback<Capture>((next, passage) => {
    hand_focus_over([passage?.closest("section, [data-note-source]") ?? null]);
    setOffer(null);
    setDraft(next);
  }, []);

  return (
    <CaptureContext.Provider value={capture}>
      {children}
      {offer &&
        createPortal(
          <Button
            size="sm"
            data-slot="note-capture-button"
            className="fixed z-50 -translate-x-1/2 -translate-y-full shadow-md"
            style={{ left: offer.left, top: offer.top }}
            // On press, so the selection is still there.
            onMouseDown={(event) => {
              event.preventDefault();
              capture(offer.draft, offer.passage);
            }}
          >
            <StickyNoteIcon aria-hidden="true" />
            New Note
          </Button>,
          document.body,
        )}
      <NewNoteDialog draft={draft} onOpenChange={(open) => !open && setDraft(null)} />
    </CaptureContext.Provider>
  );
}

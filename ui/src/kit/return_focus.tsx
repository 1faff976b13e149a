import { useInsertionEffect, useRef, type ReactElement, type RefObject } from "react";

/** Where focus goes when the control that opened a dialog is gone: its row or section. */
export type FocusFallback = () => HTMLElement | null | undefined;

const usable = (element: Element | null | undefined): element is HTMLElement =>
  element instanceof HTMLElement && element.isConnected && element !== element.ownerDocument.body;

const CONTENT = '[data-slot="dialog-content"], [data-slot="alert-dialog-content"], [data-slot="drawer-content"]';

/** The controls each open dialog may give focus back to, nearest first; the newest dialog last. */
const open_dialogs: Element[][] = [];
/** Those of a dialog that has just closed with focus inside, or of a menu whose item was chosen, until the page's next task. */
let just_closed: Element[] = [];

/** Names where focus goes back to for a dialog that opens in this same task (from a menu's item, say). */
export function hand_focus_over(openers: Element[]) {
  just_closed = openers;
  setTimeout(() => just_closed === openers && (just_closed = []), 0);
}

// Mounted with the dialog's content, it notes the focused control before the
// content enters the page (and before a field of it takes focus by autoFocus).
// A dialog opened from inside another one that closes with it (a choice that
// leads on to the next step), or from a menu's item, falls back to what that
// one would have focused.
function OpenerMark({ into }: { into: RefObject<Element[]> }) {
  useInsertionEffect(() => {
    const focused = document.activeElement;
    const beneath = focused?.closest(CONTENT) ? (open_dialogs.at(-1) ?? []) : just_closed;
    const openers = usable(focused) ? [focused, ...beneath] : beneath;
    into.current = openers;
    open_dialogs.push(openers);
    return () => {
      if (open_dialogs.at(-1) === openers && document.activeElement?.closest(CONTENT)) hand_focus_over(openers);
      open_dialogs.splice(open_dialogs.lastIndexOf(openers), 1);
    };
  }, [into]);
  return null;
}

export interface ReturnFocus {
  onCloseAutoFocus: (event: Event) => void;
  /** Goes inside the dialog's content. */
  mark: ReactElement;
}

/**
 * For dialogs opened from state rather than from a trigger of their own: the
 * control focused when the dialog opened takes focus back when it closes, or
 * the caller's fallback when that control has left the page. A caller's
 * handler that prevents the default keeps the last word.
 */
export function use_return_focus(onCloseAutoFocus: ((event: Event) => void) | undefined, fallback?: FocusFallback): ReturnFocus {
  const openers = useRef<Element[]>([]);
  return {
    onCloseAutoFocus: (event) => {
      onCloseAutoFocus?.(event);
      if (event.defaultPrevented) return;
      const target = openers.current.find(usable) ?? fallback?.();
      openers.current = [];
      if (!usable(target)) return;
      event.preventDefault();
      target.focus();
    },
    mark: <OpenerMark into={openers} />,
  };
}

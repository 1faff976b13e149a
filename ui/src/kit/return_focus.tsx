import { useInsertionEffect, useRef, type ReactNode, type RefObject } from "react";

const usable = (element: Element | null): element is HTMLElement =>
  element instanceof HTMLElement && element.isConnected && element !== element.ownerDocument.body;
/** Whether it can take focus back now: still in the page, enabled and shown. */
const can_take_focus = (element: Element | null): element is HTMLElement =>
  usable(element) && !element.matches(":disabled") && element.checkVisibility?.({ visibilityProperty: true }) !== false;

/** The controls each open dialog may give focus back to, nearest first; the newest dialog last. */
const open_dialogs: (Element | null)[][] = [];
/** Those of a dialog that has just closed with focus inside, or of a menu whose item was chosen, until the page's next task. */
let just_closed: (Element | null)[] = [];

/** Names where focus goes back to for a dialog that opens in this same task (from a menu's item, say). */
export function hand_focus_over(openers: (Element | null)[]) {
  just_closed = openers;
  setTimeout(() => just_closed === openers && (just_closed = []), 0);
}

// Mounted with the dialog's content, it notes the focused control and its
// section before the content enters the page (and before a field of it takes
// focus by autoFocus). A dialog opened from inside another one that closes
// with it (a choice that leads on to the next step), or from a menu's item,
// falls back to what that one would have focused.
function OpenerMark({ into }: { into: RefObject<(Element | null)[]> }) {
  useInsertionEffect(() => {
    const focused = document.activeElement;
    const beneath = focused?.closest("[role$=dialog]") ? (open_dialogs.at(-1) ?? []) : just_closed;
    const openers = usable(focused) ? [focused, ...beneath, focused.closest("section")] : beneath;
    into.current = openers;
    open_dialogs.push(openers);
    return () => {
      if (open_dialogs.at(-1) === openers && document.activeElement?.closest("[role$=dialog]")) hand_focus_over(openers);
      open_dialogs.splice(open_dialogs.lastIndexOf(openers), 1);
    };
  }, [into]);
  return null;
}

interface ContentProps {
  onCloseAutoFocus?: (event: Event) => void;
  children?: ReactNode;
}

/**
 * A dialog content's props for dialogs opened from state rather than from a
 * trigger of their own: the control focused when the dialog opened takes
 * focus back when it closes, or its section when that control has left the
 * page or is disabled or hidden by then. A caller's handler that prevents the
 * default keeps the last word.
 */
export function use_return_focus<P extends ContentProps>(props: P): P {
  const openers = useRef<(Element | null)[]>([]);
  return {
    ...props,
    onCloseAutoFocus: (event: Event) => {
      props.onCloseAutoFocus?.(event);
      if (event.defaultPrevented) return;
      const target = openers.current.find(can_take_focus);
      openers.current = [];
      if (!target) return;
      event.preventDefault();
      // A section takes focus without joining the Tab order.
      if (target.tabIndex < 0 && !target.hasAttribute("tabindex")) target.tabIndex = -1;
      target.focus();
    },
    children: (
      <>
        <OpenerMark into={openers} />
        {props.children}
      </>
    ),
  };
}

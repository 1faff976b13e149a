import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type RefObject,
} from "react";
import { merge_classes } from "./merge_classes";
import { Button, type ButtonSize, type ButtonVariant } from "./Button";
import { ArrowDownIcon } from "./icons";

// A chat-style list: it follows its end while the reader is there, can open
// at its last anchored message, and offers a button back to the end.

interface ScrollerState {
  viewport: RefObject<HTMLDivElement | null>;
  at_end: boolean;
  at_start: boolean;
  set_edges: (at_start: boolean, at_end: boolean) => void;
  follow: boolean;
  scrollToEnd: (behavior?: ScrollBehavior) => void;
}

const ScrollerContext = createContext<ScrollerState | null>(null);
const END_SLACK_PX = 8;

export interface MessageScrollerProps extends ComponentProps<"div"> {
  /** Keep the end in view while new content arrives and the reader is at the end. */
  follow?: boolean;
}

export function MessageScroller({ className, follow = true, ...props }: MessageScrollerProps) {
  const viewport = useRef<HTMLDivElement | null>(null);
  const [edges, set_edges_state] = useState({ at_start: true, at_end: true });
  const set_edges = useCallback((at_start: boolean, at_end: boolean) => {
    set_edges_state((prev) => (prev.at_start === at_start && prev.at_end === at_end ? prev : { at_start, at_end }));
  }, []);
  const scrollToEnd = useCallback((behavior: ScrollBehavior = "auto") => {
    const el = viewport.current;
    if (!el) return;
    if (behavior === "smooth") el.scrollTo({ top: el.scrollHeight, behavior });
    else el.scrollTop = el.scrollHeight;
  }, []);
  return (
    <ScrollerContext.Provider value={{ viewport, ...edges, set_edges, follow, scrollToEnd }}>
      <div data-slot="message-scroller" className={merge_classes("relative flex min-h-0 flex-col", className)} {...props} />
    </ScrollerContext.Provider>
  );
}

function use_scroller(): ScrollerState {
  const state = useContext(ScrollerContext);
  if (!state) throw new Error("MessageScroller parts must sit inside a MessageScroller");
  return state;
}

/** For content inside a MessageScroller that moves the view itself. */
export function use_message_scroller(): Pick<ScrollerState, "scrollToEnd"> {
  const { scrollToEnd } = use_scroller();
  return { scrollToEnd };
}

export interface MessageScrollerViewportProps extends ComponentProps<"div"> {
  /** Open at the last anchored item, leaving this many pixels of the item before it visible. */
  startAtLastAnchor?: boolean;
  previousPeek?: number;
}

export function MessageScrollerViewport({
  className,
  startAtLastAnchor = false,
  previousPeek = 64,
  onScroll,
  ...props
}: MessageScrollerViewportProps) {
  const { viewport, set_edges } = use_scroller();
  const [scrolling, set_scrolling] = useState(false);
  const idle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const measure = useCallback(() => {
    const el = viewport.current;
    if (!el) return;
    set_edges(el.scrollTop <= END_SLACK_PX, el.scrollHeight - el.scrollTop - el.clientHeight <= END_SLACK_PX);
  }, [viewport, set_edges]);

  useLayoutEffect(() => {
    const el = viewport.current;
    if (!el) return;
    if (startAtLastAnchor) {
      const anchors = el.querySelectorAll<HTMLElement>("[data-scroll-anchor]");
      const last = anchors[anchors.length - 1];
      if (last) el.scrollTop = Math.max(0, last.offsetTop - previousPeek);
    } else {
      el.scrollTop = el.scrollHeight;
    }
    measure();
    // Only the opening position is set here.
  }, []);

  useEffect(() => () => clearTimeout(idle.current), []);

  return (
    <div
      ref={viewport}
      data-slot="message-scroller-viewport"
      data-scrolling={scrolling || undefined}
      className={merge_classes(
        "min-h-0 flex-1 overflow-y-auto scrollbar-thin scrollbar-gutter-stable scroll-fade-b data-[scrolling]:[scrollbar-width:none]",
        className,
      )}
      onScroll={(event) => {
        measure();
        set_scrolling(true);
        clearTimeout(idle.current);
        idle.current = setTimeout(() => set_scrolling(false), 150);
        onScroll?.(event);
      }}
      {...props}
    />
  );
}

export function MessageScrollerContent({ className, ...props }: ComponentProps<"div">) {
  const { viewport, follow, at_end, set_edges } = use_scroller();
  const content = useRef<HTMLDivElement | null>(null);
  const following = useRef(at_end);
  following.current = at_end;

  useEffect(() => {
    const el = content.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      const view = viewport.current;
      if (!view) return;
      if (follow && following.current) view.scrollTop = view.scrollHeight;
      set_edges(view.scrollTop <= END_SLACK_PX, view.scrollHeight - view.scrollTop - view.clientHeight <= END_SLACK_PX);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [viewport, follow, set_edges]);

  return <div ref={content} data-slot="message-scroller-content" className={merge_classes("flex flex-col gap-8", className)} {...props} />;
}

export interface MessageScrollerItemProps extends ComponentProps<"div"> {
  /** An anchored item is where the list may open. */
  anchor?: boolean;
}

export function MessageScrollerItem({ className, anchor = false, style, ...props }: MessageScrollerItemProps) {
  return (
    <div
      data-slot="message-scroller-item"
      data-scroll-anchor={anchor || undefined}
      className={className}
      // Laid out lazily with an assumed height until it comes near the view.
      style={{ contentVisibility: "auto", containIntrinsicSize: "auto 10rem", ...style }}
      {...props}
    />
  );
}

export interface MessageScrollerButtonProps extends Omit<ComponentProps<"button">, "children"> {
  direction?: "end" | "start";
  variant?: ButtonVariant;
  size?: ButtonSize;
}

export function MessageScrollerButton({
  className,
  direction = "end",
  variant = "secondary",
  size = "icon-sm",
  ...props
}: MessageScrollerButtonProps) {
  const { viewport, at_end, at_start, scrollToEnd } = use_scroller();
  const needed = direction === "end" ? !at_end : !at_start;
  return (
    <Button
      data-slot="message-scroller-button"
      variant={variant}
      size={size}
      aria-hidden={!needed || undefined}
      tabIndex={needed ? undefined : -1}
      className={merge_classes(
        "absolute left-1/2 -translate-x-1/2 rounded-full shadow-md transition-all duration-200",
        direction === "end" ? "bottom-4" : "top-4",
        needed ? "opacity-100" : "pointer-events-none opacity-0",
        !needed && (direction === "end" ? "translate-y-2" : "-translate-y-2"),
        className,
      )}
      onClick={() => {
        if (direction === "end") scrollToEnd("smooth");
        else viewport.current?.scrollTo({ top: 0, behavior: "smooth" });
      }}
      {...props}
    >
      <ArrowDownIcon className={direction === "start" ? "rotate-180" : undefined} />
      <span className="sr-only">{direction === "end" ? "Scroll to end" : "Scroll to start"}</span>
    </Button>
  );
}

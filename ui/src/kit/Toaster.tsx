import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type PointerEvent } from "react";
import { subscribe_toasts, type ToastEntry } from "./toast";
import "./toaster.css";

export { toast } from "./toast";

// Timing and stacking: each toast lives four seconds (paused while the area is
// hovered or pressed, or the window is hidden); the newest three show, stacked
// with the newest in front, spread out while hovered; a swipe to the right or
// down dismisses one.
const LIFETIME_MS = 4000;
const VISIBLE = 3;
const GAP_PX = 14; // the same gap as --gap in toaster.css
const SWIPE_PX = 45;
const SWIPE_PX_PER_MS = 0.11;
const REMOVAL_MS = 200;
const HOTKEY = { label: "alt+T", code: "KeyT" };

interface Height {
  id: number;
  height: number;
}

type SwipeAxis = "x" | "y";

/** The one toast area, bottom right, with coloured success and error toasts. */
export function Toaster() {
  const [toasts, set_toasts] = useState<ToastEntry[]>([]);
  const [heights, set_heights] = useState<Height[]>([]);
  const [expanded, set_expanded] = useState(false);
  const [interacting, set_interacting] = useState(false);
  const hidden = use_document_hidden();
  const list = useRef<HTMLOListElement>(null);
  const focus_within = useRef(false);
  const focus_before = useRef<HTMLElement | null>(null);

  useEffect(() => subscribe_toasts((entry) => set_toasts((current) => [entry, ...current])), []);
  useEffect(() => {
    if (toasts.length <= 1) set_expanded(false);
  }, [toasts]);
  useEffect(() => {
    const on_key = (event: KeyboardEvent) => {
      if (event.altKey && event.code === HOTKEY.code) {
        set_expanded(true);
        list.current?.focus();
      }
      if (event.code === "Escape" && list.current?.contains(document.activeElement)) set_expanded(false);
    };
    document.addEventListener("keydown", on_key);
    return () => document.removeEventListener("keydown", on_key);
  }, []);

  // Focus that came into the area goes back where it was when it leaves or the area empties.
  const give_focus_back = () => {
    focus_within.current = false;
    focus_before.current?.focus({ preventScroll: true });
    focus_before.current = null;
  };
  const shown = toasts.length > 0;
  useEffect(() => (shown ? give_focus_back : undefined), [shown]);

  const measured = useCallback(
    (id: number, height: number) =>
      set_heights((current) =>
        current.some((entry) => entry.id === id)
          ? current.map((entry) => (entry.id === id ? { id, height } : entry))
          : [{ id, height }, ...current],
      ),
    [],
  );
  const forget = useCallback((id: number) => set_heights((current) => current.filter((entry) => entry.id !== id)), []);
  const removed = useCallback((id: number) => set_toasts((current) => current.filter((entry) => entry.id !== id)), []);

  return (
    <section
      aria-label={`Notifications ${HOTKEY.label}`}
      tabIndex={-1}
      aria-live="polite"
      aria-relevant="additions text"
      aria-atomic="false"
    >
      {shown && (
        <ol
          ref={list}
          data-slot="toaster"
          tabIndex={-1}
          style={{ "--front-toast-height": `${heights[0]?.height ?? 0}px` } as CSSProperties}
          onFocus={(event) => {
            if (focus_within.current) return;
            focus_within.current = true;
            focus_before.current = event.relatedTarget instanceof HTMLElement ? event.relatedTarget : null;
          }}
          onBlur={(event) => {
            if (focus_within.current && !event.currentTarget.contains(event.relatedTarget as Node | null)) give_focus_back();
          }}
          onMouseEnter={() => set_expanded(true)}
          onMouseMove={() => set_expanded(true)}
          onMouseLeave={() => {
            if (!interacting) set_expanded(false);
          }}
          onDragEnd={() => set_expanded(false)}
          onPointerDown={() => set_interacting(true)}
          onPointerUp={() => set_interacting(false)}
        >
          {toasts.map((entry, index) => (
            <Toast
              key={entry.id}
              entry={entry}
              index={index}
              count={toasts.length}
              heights={heights}
              expanded={expanded}
              paused={expanded || interacting || hidden}
              measured={measured}
              forget={forget}
              removed={removed}
            />
          ))}
        </ol>
      )}
    </section>
  );
}

interface ToastProps {
  entry: ToastEntry;
  index: number;
  count: number;
  heights: Height[];
  expanded: boolean;
  paused: boolean;
  measured: (id: number, height: number) => void;
  forget: (id: number) => void;
  removed: (id: number) => void;
}

function Toast({ entry, index, count, heights, expanded, paused, measured, forget, removed }: ToastProps) {
  const { id } = entry;
  const [mounted, set_mounted] = useState(false);
  const [removing, set_removing] = useState(false);
  const [swiping, set_swiping] = useState(false);
  const [swiped, set_swiped] = useState(false);
  const [swipe_out, set_swipe_out] = useState<"right" | "down" | null>(null);
  const [axis, set_axis] = useState<SwipeAxis | null>(null);
  const [offset_at_removal, set_offset_at_removal] = useState(0);
  const [own_height, set_own_height] = useState(0);
  const node = useRef<HTMLLIElement>(null);
  const remaining = useRef(LIFETIME_MS);
  const pointer_start = useRef<{ x: number; y: number } | null>(null);
  const drag_started = useRef(0);

  // Distance from the stack's bottom edge when spread out: the toasts in front and their gaps.
  const place = Math.max(
    heights.findIndex((height) => height.id === id),
    0,
  );
  const offset = place * GAP_PX + heights.slice(0, place).reduce((sum, height) => sum + height.height, 0);
  const offset_now = useRef(offset);
  offset_now.current = offset;

  useEffect(() => set_mounted(true), []);
  useLayoutEffect(() => {
    const element = node.current;
    if (!element) return;
    const height_style = element.style.height;
    element.style.height = "auto";
    const height = element.getBoundingClientRect().height;
    element.style.height = height_style;
    set_own_height(height);
    measured(id, height);
  }, [mounted, id, measured]);
  useEffect(() => () => forget(id), [id, forget]);

  const remove = useCallback(() => {
    set_removing(true);
    set_offset_at_removal(offset_now.current);
    forget(id);
    window.setTimeout(() => removed(id), REMOVAL_MS);
  }, [id, forget, removed]);

  useEffect(() => {
    if (paused || removing) return;
    const started = Date.now();
    const timer = window.setTimeout(remove, remaining.current);
    return () => {
      window.clearTimeout(timer);
      remaining.current -= Date.now() - started;
    };
  }, [paused, removing, remove]);

  const swipe_amount = (name: "x" | "y") => Number(node.current?.style.getPropertyValue(`--swipe-amount-${name}`).replace("px", "")) || 0;
  const set_swipe_amount = (x: number, y: number) => {
    node.current?.style.setProperty("--swipe-amount-x", `${x}px`);
    node.current?.style.setProperty("--swipe-amount-y", `${y}px`);
  };

  const on_pointer_down = (event: PointerEvent<HTMLLIElement>) => {
    if (event.button === 2) return;
    drag_started.current = Date.now();
    set_offset_at_removal(offset);
    const target = event.target as HTMLElement;
    target.setPointerCapture?.(event.pointerId);
    if (target.tagName === "BUTTON") return;
    set_swiping(true);
    pointer_start.current = { x: event.clientX, y: event.clientY };
  };

  const on_pointer_move = (event: PointerEvent<HTMLLIElement>) => {
    const start = pointer_start.current;
    if (!start || (window.getSelection()?.toString().length ?? 0) > 0) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    let locked = axis;
    if (!locked && (Math.abs(dx) > 1 || Math.abs(dy) > 1)) {
      locked = Math.abs(dx) > Math.abs(dy) ? "x" : "y";
      set_axis(locked);
    }
    // Towards the allowed side (right, down) the toast follows the pointer; the other way it resists.
    const follow = (delta: number) => (delta > 0 ? delta : delta / (1.5 + Math.abs(delta) / 20));
    const x = locked === "x" ? follow(dx) : 0;
    const y = locked === "y" ? follow(dy) : 0;
    if (x !== 0 || y !== 0) set_swiped(true);
    set_swipe_amount(x, y);
  };

  const on_pointer_up = () => {
    if (swipe_out) return;
    pointer_start.current = null;
    const amount = axis === "x" ? swipe_amount("x") : swipe_amount("y");
    const velocity = Math.abs(amount) / (Date.now() - drag_started.current);
    if (amount > 0 && (amount >= SWIPE_PX || velocity > SWIPE_PX_PER_MS)) {
      set_swipe_out(axis === "x" ? "right" : "down");
      remove();
      return;
    }
    set_swipe_amount(0, 0);
    set_swiped(false);
    set_swiping(false);
    set_axis(null);
  };

  return (
    <li
      ref={node}
      tabIndex={0}
      data-slot="toast"
      data-type={entry.kind}
      data-mounted={mounted}
      data-removed={removing}
      data-visible={index < VISIBLE}
      data-front={index === 0}
      data-expanded={expanded}
      data-swiping={swiping}
      data-swiped={swiped}
      data-swipe-out={swipe_out !== null}
      data-swipe-direction={swipe_out ?? undefined}
      style={
        {
          "--toasts-before": index,
          "--z-index": count - index,
          "--offset": `${removing ? offset_at_removal : offset}px`,
          "--initial-height": `${own_height}px`,
        } as CSSProperties
      }
      onDragEnd={() => {
        set_swiping(false);
        set_axis(null);
        pointer_start.current = null;
      }}
      onPointerDown={on_pointer_down}
      onPointerMove={on_pointer_move}
      onPointerUp={on_pointer_up}
    >
      <div data-icon="">{entry.kind === "success" ? SUCCESS_ICON : ERROR_ICON}</div>
      <div data-content="">
        <div data-title="">{entry.title}</div>
      </div>
    </li>
  );
}

function use_document_hidden(): boolean {
  const [hidden, set_hidden] = useState(document.hidden);
  useEffect(() => {
    const changed = () => set_hidden(document.hidden);
    document.addEventListener("visibilitychange", changed);
    return () => document.removeEventListener("visibilitychange", changed);
  }, []);
  return hidden;
}

// Solid 20 px circle icons: a check mark for success, an exclamation mark for errors.
const icon = (path: string) => (
  <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20" fill="currentColor" height="20" width="20" aria-hidden="true">
    <path fillRule="evenodd" d={path} clipRule="evenodd" />
  </svg>
);
const SUCCESS_ICON = icon(
  "M10 18a8 8 0 100-16 8 8 0 000 16zm3.857-9.809a.75.75 0 00-1.214-.882l-3.483 4.79-1.88-1.88a.75.75 0 10-1.06 1.061l2.5 2.5a.75.75 0 001.137-.089l4-5.5z",
);
const ERROR_ICON = icon(
  "M18 10a8 8 0 11-16 0 8 8 0 0116 0zm-8-5a.75.75 0 01.75.75v4.5a.75.75 0 01-1.5 0v-4.5A.75.75 0 0110 5zm0 10a1 1 0 100-2 1 1 0 000 2z",
);

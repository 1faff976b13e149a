import {
  Children,
  cloneElement,
  isValidElement,
  useRef,
  useState,
  type ComponentProps,
  type KeyboardEvent,
  type PointerEvent,
  type ReactElement,
} from "react";
import { merge_classes } from "./merge_classes";
import { GripVerticalIcon } from "./icons";

// Panels side by side (or stacked) with handles between them that move the
// border of their two neighbours. Each panel starts at its `defaultSize` (a
// share in per cent, "58%") and never gets smaller than its `minSize` (pixels).

export type ResizableOrientation = "horizontal" | "vertical";

export interface ResizablePanelProps extends ComponentProps<"div"> {
  defaultSize?: string | number;
  minSize?: number;
}

export function ResizablePanel({ defaultSize: _share, minSize: _min, ...props }: ResizablePanelProps) {
  return <div data-slot="resizable-panel" {...props} />;
}

export interface ResizableHandleProps extends ComponentProps<"div"> {
  withHandle?: boolean;
}

export function ResizableHandle({ withHandle, className, ...props }: ResizableHandleProps) {
  return (
    <div
      role="separator"
      tabIndex={0}
      data-slot="resizable-handle"
      className={className}
      {...props}
    >
      {withHandle && (
        <div className="z-10 flex h-4 w-3 items-center justify-center rounded-xs border bg-border">
          <GripVerticalIcon className="size-2.5" />
        </div>
      )}
    </div>
  );
}

const share_of = (size: string | number | undefined) => {
  const value = typeof size === "number" ? size : Number.parseFloat(size ?? "");
  return Number.isFinite(value) && value > 0 ? value : 1;
};

/** Moves `delta` of share from the panel after the border to the one before it, within both minimums. */
export function move_border(shares: readonly number[], border: number, delta: number, minimums: readonly number[]): number[] {
  const next = [...shares];
  const pair = shares[border] + shares[border + 1];
  const before = Math.min(Math.max(shares[border] + delta, minimums[border]), pair - minimums[border + 1]);
  if (before < minimums[border]) return next;
  next[border] = before;
  next[border + 1] = pair - before;
  return next;
}

const KEY_STEP = 2; // per cent of the group

export interface ResizablePanelGroupProps extends ComponentProps<"div"> {
  orientation?: ResizableOrientation;
}

export function ResizablePanelGroup({ orientation = "horizontal", className, children, ...props }: ResizablePanelGroupProps) {
  const elements = Children.toArray(children).filter(isValidElement) as ReactElement<Record<string, unknown>>[];
  const panels = elements.filter((el) => el.type === ResizablePanel) as ReactElement<ResizablePanelProps>[];
  const [shares, set_shares] = useState(() => panels.map((p) => share_of(p.props.defaultSize)));
  const group = useRef<HTMLDivElement>(null);
  const horizontal = orientation === "horizontal";

  // Each panel's minimum as a share of the group's current length.
  const minimums = () => {
    const box = group.current?.getBoundingClientRect();
    const length = box ? (horizontal ? box.width : box.height) : 0;
    const total = shares.reduce((a, b) => a + b, 0);
    return panels.map((p) => (length > 0 ? ((p.props.minSize ?? 0) / length) * total : 0));
  };

  const drag = (border: number, event: PointerEvent<HTMLDivElement>) => {
    const box = group.current?.getBoundingClientRect();
    if (!box) return;
    event.preventDefault();
    const handle = event.currentTarget;
    handle.setPointerCapture?.(event.pointerId);
    const start = horizontal ? event.clientX : event.clientY;
    const from = shares;
    const total = from.reduce((a, b) => a + b, 0);
    const length = horizontal ? box.width : box.height;
    const mins = minimums();
    const on_move = (move: globalThis.PointerEvent) => {
      const moved = (horizontal ? move.clientX : move.clientY) - start;
      set_shares(move_border(from, border, (moved / length) * total, mins));
    };
    const on_up = () => {
      handle.removeEventListener("pointermove", on_move);
      handle.removeEventListener("pointerup", on_up);
      handle.removeEventListener("pointercancel", on_up);
    };
    handle.addEventListener("pointermove", on_move);
    handle.addEventListener("pointerup", on_up);
    handle.addEventListener("pointercancel", on_up);
  };

  const nudge = (border: number, event: KeyboardEvent<HTMLDivElement>) => {
    const keys = horizontal ? ["ArrowLeft", "ArrowRight"] : ["ArrowUp", "ArrowDown"];
    const direction = keys.indexOf(event.key);
    if (direction < 0) return;
    event.preventDefault();
    const total = shares.reduce((a, b) => a + b, 0);
    set_shares(move_border(shares, border, (direction === 0 ? -1 : 1) * (KEY_STEP / 100) * total, minimums()));
  };

  let index = 0;
  const laid_out = elements.map((el) => {
    if (el.type === ResizablePanel) {
      const panel = el as ReactElement<ResizablePanelProps>;
      const i = index++;
      const min = panel.props.minSize ?? 0;
      return cloneElement(panel, {
        style: {
          ...panel.props.style,
          flexGrow: shares[i],
          flexShrink: 1,
          flexBasis: 0,
          overflow: "hidden",
          ...(horizontal ? { minWidth: min } : { minHeight: min }),
        },
      });
    }
    if (el.type === ResizableHandle) {
      const border = index - 1;
      // Where the border sits, in per cent of the group.
      const before = shares.slice(0, border + 1).reduce((a, b) => a + b, 0);
      return cloneElement(el as ReactElement<ResizableHandleProps>, {
        "aria-orientation": horizontal ? "vertical" : "horizontal",
        "aria-valuenow": Math.round((before / shares.reduce((a, b) => a + b, 0)) * 100),
        "aria-valuemin": 0,
        "aria-valuemax": 100,
        onPointerDown: (event: PointerEvent<HTMLDivElement>) => drag(border, event),
        onKeyDown: (event: KeyboardEvent<HTMLDivElement>) => nudge(border, event),
      });
    }
    return el;
  });

  return (
    <div
      ref={group}
      data-slot="resizable-panel-group"
      data-orientation={orientation}
      className={merge_classes("flex h-full w-full", !horizontal && "flex-col", className)}
      {...props}
    >
      {laid_out}
    </div>
  );
}

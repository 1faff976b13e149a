import type { ComponentProps } from "react";
import { Slot } from "@radix-ui/react-slot";
import { merge_classes } from "./merge_classes";

export function ItemGroup({ className, ...props }: ComponentProps<"div">) {
  return <div role="list" data-slot="item-group" className={merge_classes("group/item-group flex flex-col", className)} {...props} />;
}

export type ItemVariant = "default" | "outline";
export type ItemSize = "default" | "sm";

const ITEM_VARIANTS: Record<ItemVariant, string> = {
  default: "bg-transparent",
  outline: "border-border",
};
const ITEM_SIZES: Record<ItemSize, string> = {
  default: "gap-4 p-4",
  sm: "gap-2.5 px-4 py-3",
};

export interface ItemProps extends ComponentProps<"div"> {
  variant?: ItemVariant;
  size?: ItemSize;
  asChild?: boolean;
}

export function Item({ className, variant = "default", size = "default", asChild = false, ...props }: ItemProps) {
  const Component = asChild ? Slot : "div";
  return (
    <Component
      data-slot="item"
      data-variant={variant}
      data-size={size}
      className={merge_classes(
        "group/item flex flex-wrap items-center rounded-md border border-transparent text-sm transition-colors outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 [a]:transition-colors [a]:hover:bg-accent/50",
        ITEM_VARIANTS[variant],
        ITEM_SIZES[size],
        className,
      )}
      {...props}
    />
  );
}

export type ItemMediaVariant = "default" | "icon" | "image";
const MEDIA_VARIANTS: Record<ItemMediaVariant, string> = {
  default: "bg-transparent",
  icon: "size-8 rounded-sm border bg-muted [&_svg:not([class*='size-'])]:size-4",
  image: "size-10 overflow-hidden rounded-sm [&_img]:size-full [&_img]:object-cover",
};

export interface ItemMediaProps extends ComponentProps<"div"> {
  variant?: ItemMediaVariant;
}

export function ItemMedia({ className, variant = "default", ...props }: ItemMediaProps) {
  return (
    <div
      data-slot="item-media"
      data-variant={variant}
      className={merge_classes(
        "flex shrink-0 items-center justify-center gap-2 group-has-[[data-slot=item-description]]/item:translate-y-0.5 group-has-[[data-slot=item-description]]/item:self-start [&_svg]:pointer-events-none",
        MEDIA_VARIANTS[variant],
        className,
      )}
      {...props}
    />
  );
}

export function ItemContent({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="item-content" className={merge_classes("flex flex-1 flex-col gap-1", className)} {...props} />;
}
export function ItemTitle({ className, ...props }: ComponentProps<"div">) {
  return (
    <div data-slot="item-title" className={merge_classes("flex w-fit items-center gap-2 text-sm leading-snug font-medium", className)} {...props} />
  );
}
export function ItemDescription({ className, ...props }: ComponentProps<"p">) {
  return (
    <p
      data-slot="item-description"
      className={merge_classes("line-clamp-2 text-sm leading-normal font-normal text-balance text-muted-foreground", className)}
      {...props}
    />
  );
}
export function ItemActions({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="item-actions" className={merge_classes("flex items-center gap-2", className)} {...props} />;
}
export function ItemHeader({ className, ...props }: ComponentProps<"div">) {
  return (
    <div data-slot="item-header" className={merge_classes("flex basis-full items-center justify-between gap-2", className)} {...props} />
  );
}

import type { ComponentProps } from "react";
import { merge_classes } from "./merge_classes";

export function EmptyState({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="empty"
      className={merge_classes(
        "flex min-w-0 flex-1 flex-col items-center justify-center gap-6 p-6 text-center text-balance md:p-12",
        className,
      )}
      {...props}
    />
  );
}
export function EmptyHeader({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="empty-header" className={merge_classes("flex max-w-sm flex-col items-center gap-2 text-center", className)} {...props} />;
}

export type EmptyIconVariant = "default" | "icon";
const ICON_VARIANTS: Record<EmptyIconVariant, string> = {
  default: "bg-transparent",
  icon: "flex size-10 shrink-0 items-center justify-center rounded-lg bg-muted text-foreground [&_svg:not([class*='size-'])]:size-6",
};

export interface EmptyIconProps extends ComponentProps<"div"> {
  variant?: EmptyIconVariant;
}
export function EmptyIcon({ className, variant = "default", ...props }: EmptyIconProps) {
  return (
    <div
      data-slot="empty-icon"
      data-variant={variant}
      className={merge_classes("mb-2 flex shrink-0 items-center justify-center [&_svg]:pointer-events-none [&_svg]:shrink-0", ICON_VARIANTS[variant], className)}
      {...props}
    />
  );
}
export function EmptyTitle({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="empty-title" className={merge_classes("text-lg font-medium tracking-tight", className)} {...props} />;
}
export function EmptyDescription({ className, ...props }: ComponentProps<"p">) {
  return (
    <p
      data-slot="empty-description"
      className={merge_classes("text-sm/relaxed text-muted-foreground [&>a]:underline [&>a]:underline-offset-4", className)}
      {...props}
    />
  );
}
export function EmptyContent({ className, ...props }: ComponentProps<"div">) {
  return (
    <div data-slot="empty-content" className={merge_classes("flex w-full max-w-sm min-w-0 flex-col items-center gap-4 text-sm text-balance", className)} {...props} />
  );
}

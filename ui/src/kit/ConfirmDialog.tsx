import type { ComponentProps } from "react";
import * as AlertDialogPrimitive from "@radix-ui/react-alert-dialog";
import { merge_classes } from "./merge_classes";
import { button_classes, type ButtonSize, type ButtonVariant } from "./Button";
import { use_return_focus } from "./return_focus";

// A modal confirmation: no close button, a press outside never closes it,
// Escape asks the owner (onOpenChange) and focus starts on the cancel button.

export function ConfirmDialog(props: ComponentProps<typeof AlertDialogPrimitive.Root>) {
  return <AlertDialogPrimitive.Root data-slot="alert-dialog" {...props} />;
}
export function ConfirmDialogTrigger(props: ComponentProps<typeof AlertDialogPrimitive.Trigger>) {
  return <AlertDialogPrimitive.Trigger data-slot="alert-dialog-trigger" {...props} />;
}
export function ConfirmDialogPortal(props: ComponentProps<typeof AlertDialogPrimitive.Portal>) {
  return <AlertDialogPrimitive.Portal data-slot="alert-dialog-portal" {...props} />;
}
export function ConfirmDialogOverlay({ className, ...props }: ComponentProps<typeof AlertDialogPrimitive.Overlay>) {
  return (
    <AlertDialogPrimitive.Overlay
      data-slot="alert-dialog-overlay"
      className={merge_classes("fixed inset-0 z-50 bg-black/50", className)}
      {...props}
    />
  );
}

export type ConfirmDialogSize = "default" | "sm";
const CONTENT_SIZES: Record<ConfirmDialogSize, string> = {
  default: "sm:max-w-lg",
  sm: "max-w-xs",
};

export interface ConfirmDialogContentProps extends ComponentProps<typeof AlertDialogPrimitive.Content> {
  size?: ConfirmDialogSize;
}

export function ConfirmDialogContent({ className, size = "default", ...props }: ConfirmDialogContentProps) {
  const content = use_return_focus(props);
  return (
    <ConfirmDialogPortal>
      <ConfirmDialogOverlay />
      <AlertDialogPrimitive.Content
        data-slot="alert-dialog-content"
        data-size={size}
        className={merge_classes("group/alert-dialog", CONTENT_SIZES[size], className)}
        {...content}
      />
    </ConfirmDialogPortal>
  );
}

export function ConfirmDialogHeader({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="alert-dialog-header"
      className={merge_classes("flex flex-col gap-2 text-center sm:text-left", className)}
      {...props}
    />
  );
}

export function ConfirmDialogFooter({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="alert-dialog-footer"
      className={merge_classes(
        "flex flex-col-reverse gap-2 sm:flex-row sm:justify-end group-data-[size=sm]/alert-dialog:grid group-data-[size=sm]/alert-dialog:grid-cols-2",
        className,
      )}
      {...props}
    />
  );
}

export function ConfirmDialogTitle({ className, ...props }: ComponentProps<typeof AlertDialogPrimitive.Title>) {
  return (
    <AlertDialogPrimitive.Title
      data-slot="alert-dialog-title"
      className={merge_classes("text-lg font-semibold", className)}
      {...props}
    />
  );
}

export function ConfirmDialogDescription({ className, ...props }: ComponentProps<typeof AlertDialogPrimitive.Description>) {
  return (
    <AlertDialogPrimitive.Description
      data-slot="alert-dialog-description"
      className={merge_classes("text-sm text-muted-foreground", className)}
      {...props}
    />
  );
}

export interface ConfirmDialogActionProps extends ComponentProps<typeof AlertDialogPrimitive.Action> {
  variant?: ButtonVariant;
  size?: ButtonSize;
}

export function ConfirmDialogAction({ className, variant = "default", size = "default", ...props }: ConfirmDialogActionProps) {
  return (
    <AlertDialogPrimitive.Action
      data-slot="alert-dialog-action"
      className={button_classes(variant, size, className)}
      {...props}
    />
  );
}

export function ConfirmDialogCancel({ className, variant = "outline", size = "default", ...props }: ConfirmDialogActionProps) {
  return (
    <AlertDialogPrimitive.Cancel
      data-slot="alert-dialog-cancel"
      className={button_classes(variant, size, className)}
      {...props}
    />
  );
}

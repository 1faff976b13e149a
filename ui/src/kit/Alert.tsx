import type { ComponentProps } from "react";
import { merge_classes } from "./merge_classes";

export type AlertVariant = "default" | "warning" | "info";
const VARIANTS: Record<AlertVariant, string> = {
  default: "bg-card text-card-foreground",
  warning: "border-warning/35 bg-warning/12 text-warning",
  info: "border-blue-500/35 bg-blue-500/12 text-blue-700 dark:text-blue-300",
};

export interface AlertProps extends ComponentProps<"div"> {
  variant?: AlertVariant;
}

export function Alert({ className, variant = "default", ...props }: AlertProps) {
  return (
    <div
      role="alert"
      data-slot="alert"
      data-variant={variant}
      className={merge_classes(
        "relative grid w-full grid-cols-[0_1fr] items-start gap-y-0.5 rounded-lg border px-4 py-3 text-sm has-[>svg]:grid-cols-[1rem_1fr] has-[>svg]:gap-x-3 [&>svg]:size-4 [&>svg]:translate-y-0.5 [&>svg]:text-current",
        VARIANTS[variant],
        className,
      )}
      {...props}
    />
  );
}

export function AlertDescription({ className, ...props }: ComponentProps<"div">) {
  return (
    <div data-slot="alert-description" className={merge_classes("col-start-2 grid justify-items-start gap-1 text-[12.5px] [&_p]:leading-relaxed", className)} {...props} />
  );
}

import type { ComponentProps } from "react";
import { LoaderCircleIcon } from "./icons";
import { merge_classes } from "./merge_classes";

/** The icon set's spinning loader, for work in progress. */
export function Spinner({ className, ...props }: ComponentProps<"svg">) {
  return (
    <LoaderCircleIcon
      data-slot="spinner"
      aria-hidden="true"
      className={merge_classes("size-4 shrink-0 animate-spin", className)}
      {...props}
    />
  );
}

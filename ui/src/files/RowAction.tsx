import type { ReactNode } from "react";
import { Button } from "../kit/Button";

export interface RowActionProps {
  /** The name assistive technology reads. */
  label: string;
  /** The hover title. */
  title: string;
  onClick: () => void;
  children: ReactNode;
}

/** A small icon button inside a clickable row; its click never reaches the row. */
export function RowAction({ label, title, onClick, children }: RowActionProps) {
  return (
    <Button
      variant="ghost"
      size="icon-xs"
      aria-label={label}
      title={title}
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
    >
      {children}
    </Button>
  );
}

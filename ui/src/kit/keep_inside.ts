import type { SyntheticEvent } from "react";

/** Keeps a click or key press on a control inside a clickable row from reaching the row. */
export const keep_inside = (event: SyntheticEvent) => event.stopPropagation();

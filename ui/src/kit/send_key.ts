import type { KeyboardEvent } from "react";

/**
 * Whether a key press in a message box sends: Enter without Shift, and not
 * the Enter that ends an input method's composition (keyCode 229 where the
 * browser does not flag it as composing).
 */
export const sends_message = (event: KeyboardEvent) =>
  event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing && event.keyCode !== 229;

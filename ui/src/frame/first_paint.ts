// Tells the window, once, that the first screen (the sign-in gate or the
// signed-in frame) has been painted. Only the test builds listen: their
// whole-program tests and start-up benchmark wait for it.

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): void } | undefined> };
  }
}

let reported = false;

export function report_first_paint(): void {
  if (reported) return;
  reported = true;
  // The first callback runs before the frame that shows the screen is painted;
  // the second runs once that frame is done.
  requestAnimationFrame(() =>
    requestAnimationFrame(() => window.webkit?.messageHandlers?.vaxelPainted?.postMessage("painted")),
  );
}

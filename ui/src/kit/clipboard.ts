// The page's one way to put text on the system clipboard.
//
// The web view lets a page write the clipboard only while a click's user
// activation lasts, and an awaited command answer outlives it. So the write
// starts inside the click with a clipboard item whose text is still pending,
// and the clipboard takes the text when it arrives. Where clipboard items are
// missing, the text is awaited and written plainly.

const PLAIN_TEXT = "text/plain";

function start_write(text: Promise<string>): Promise<void> {
  const clipboard = navigator.clipboard;
  if (!clipboard) return Promise.reject(new Error("The clipboard is not available."));
  if (typeof ClipboardItem !== "undefined" && typeof clipboard.write === "function") {
    const blob = text.then((value) => new Blob([value], { type: PLAIN_TEXT }));
    return clipboard.write([new ClipboardItem({ [PLAIN_TEXT]: blob })]);
  }
  return text.then((value) => clipboard.writeText(value));
}

/**
 * Copies `text`, which may still be on its way. Call it synchronously inside
 * the click handler. Rejects with the text's own failure when the text could
 * not be had, else with the clipboard's failure.
 */
export async function copy_text(text: string | Promise<string>): Promise<void> {
  const pending = Promise.resolve(text);
  const written = start_write(pending);
  written.catch(() => {});
  await pending;
  await written;
}

import { afterEach, describe, expect, it, vi } from "vitest";
import { copy_text } from "./clipboard";

function install_clipboard(clipboard: Partial<Clipboard> | undefined) {
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
}

class FakeClipboardItem {
  constructor(readonly items: Record<string, Promise<Blob>>) {}
}

afterEach(() => {
  install_clipboard(undefined);
  vi.unstubAllGlobals();
});

describe("copy_text", () => {
  it("starts the write at once with the pending text and resolves once it is written", async () => {
    vi.stubGlobal("ClipboardItem", FakeClipboardItem);
    const seen: FakeClipboardItem[] = [];
    install_clipboard({ write: vi.fn(async (items: ClipboardItems) => void seen.push(...(items as never[]))) });
    let answer!: (text: string) => void;
    const copied = copy_text(new Promise<string>((resolve) => (answer = resolve)));
    expect(seen).toHaveLength(1); // before the text has arrived
    answer("# Report");
    await copied;
    expect(await (await seen[0].items["text/plain"]).text()).toBe("# Report");
  });

  it("rejects with the text's own failure, not the clipboard's", async () => {
    vi.stubGlobal("ClipboardItem", FakeClipboardItem);
    install_clipboard({
      write: vi.fn(async (items: ClipboardItems) => {
        await (items[0] as unknown as FakeClipboardItem).items["text/plain"];
      }),
    });
    await expect(copy_text(Promise.reject("/v1/projects/report returned 404 Not Found: {}"))).rejects.toBe(
      "/v1/projects/report returned 404 Not Found: {}",
    );
  });

  it("rejects with the clipboard's refusal", async () => {
    vi.stubGlobal("ClipboardItem", FakeClipboardItem);
    install_clipboard({ write: vi.fn(() => Promise.reject(new Error("NotAllowedError: denied"))) });
    await expect(copy_text("text")).rejects.toThrow("NotAllowedError: denied");
  });

  it("writes plain text after the wait where clipboard items are missing", async () => {
    const writeText = vi.fn(async () => {});
    install_clipboard({ writeText });
    await copy_text(Promise.resolve("plain"));
    expect(writeText).toHaveBeenCalledWith("plain");
  });

  it("fails with a message when there is no clipboard", async () => {
    await expect(copy_text("x")).rejects.toThrow("The clipboard is not available.");
  });
});

import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { MessageScroller, MessageScrollerContent, MessageScrollerViewport } from "../kit/MessageScroller";
import { ScrollToEndOnChange } from "./ScrollToEndOnChange";

function Chat({ turns, rendered }: { turns: number; rendered: number }) {
  return (
    <MessageScroller>
      <MessageScrollerViewport>
        <MessageScrollerContent>
          <ScrollToEndOnChange turnCount={turns} renderedLength={rendered} />
        </MessageScrollerContent>
      </MessageScrollerViewport>
    </MessageScroller>
  );
}

describe("ScrollToEndOnChange", () => {
  it("leaves the opening position, then follows each new turn and each new rendering to the end", () => {
    const view = render(<Chat turns={2} rendered={0} />);
    const viewport = view.container.querySelector<HTMLElement>("[data-slot=message-scroller-viewport]")!;
    Object.defineProperty(viewport, "scrollHeight", { configurable: true, get: () => 900 });
    viewport.scrollTop = 120;

    view.rerender(<Chat turns={2} rendered={0} />);
    expect(viewport.scrollTop).toBe(120);
    view.rerender(<Chat turns={3} rendered={0} />);
    expect(viewport.scrollTop).toBe(900);

    viewport.scrollTop = 300;
    view.rerender(<Chat turns={3} rendered={48} />);
    expect(viewport.scrollTop).toBe(900);
  });
});

import { useEffect, useRef } from "react";
import { use_message_scroller } from "../kit/MessageScroller";

export interface ScrollToEndOnChangeProps {
  turnCount: number;
  renderedLength: number;
}

/**
 * Inside a MessageScroller: scrolls to the end when a turn is added or removed
 * and each time the streamed answer is rendered again; not on opening, which
 * keeps the scroller's own opening position.
 */
export function ScrollToEndOnChange({ turnCount, renderedLength }: ScrollToEndOnChangeProps) {
  const { scrollToEnd } = use_message_scroller();
  const opened = useRef(false);
  useEffect(() => {
    if (opened.current) scrollToEnd();
    opened.current = true;
  }, [turnCount, renderedLength, scrollToEnd]);
  return null;
}

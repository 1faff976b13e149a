import { memo, type ComponentProps } from "react";
import { use_throttled_markdown } from "../markdown/use_throttled_markdown";

export interface MarkdownTextProps extends Omit<ComponentProps<"div">, "children" | "dangerouslySetInnerHTML"> {
  text: string;
}

/**
 * Service Markdown shown as HTML: rendered again only when its text changes,
 * and at most every 120 ms while it is streaming in.
 */
export const MarkdownText = memo(function MarkdownText({ text, ...props }: MarkdownTextProps) {
  return <div {...props} dangerouslySetInnerHTML={{ __html: use_throttled_markdown(text) }} />;
});

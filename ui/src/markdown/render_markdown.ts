// Service markdown to HTML that is safe to insert as innerHTML, with the
// service's numbered source links turned into citation chips.
import { marked } from "marked";
import DOMPurify from "dompurify";

export interface MarkdownOptions {
  breaks?: boolean;
  gfm?: boolean;
}

// A bold run that opens a line (after optional indentation and list marker)
// and runs straight into a letter or digit.
const BOLD_LEAD = /(^|\n)([ \t]*(?:[-*+][ \t]+|[0-9]+\.[ \t]+)?\*\*[^*\n]+\*\*)(?=[A-Za-z0-9])/g;

/** Puts a line feed after a bold lead that runs straight into the next word. */
export function separate_bold_leads(text: string): string {
  return text.replace(BOLD_LEAD, "$1$2\n");
}

// Index, separator (bullet, hyphen, en dash, em dash), label on one line.
const CITATION = /^\s*([0-9]+)\s*[•\-–—]\s*(\S[^\n\r\u2028\u2029]*?)\s*$/;

/** Marks numbered source links as chips; works on parsed nodes, never on HTML text. */
function mark_citations(html: string): string {
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const link of Array.from(doc.body.querySelectorAll("a[href]"))) {
    const match = CITATION.exec(link.textContent ?? "");
    if (!match) continue;
    link.setAttribute("data-citation", "");
    link.setAttribute("data-index", match[1]);
    link.setAttribute("data-label", match[2]);
    link.textContent = match[2];
  }
  return doc.body.innerHTML;
}

// Service text is read, never filled in: a form in it could submit and reload
// the page. Form controls go; their text stays. The one input kept is a task
// list's mark: a checkbox, disabled, with nothing but its type and state.
const SERVICE_TEXT = {
  FORBID_TAGS: ["form", "button", "select", "option", "textarea"],
};
const TASK_MARK_ATTRIBUTES = new Set(["type", "checked"]);

const is_input = (node: Node): node is Element => node.nodeName.toLowerCase() === "input";

// The renderers' own instance: its hooks touch no other sanitising in the page.
const purify = DOMPurify(window);
purify.addHook("uponSanitizeElement", (node) => {
  if (is_input(node) && node.getAttribute("type")?.toLowerCase() !== "checkbox") node.remove();
});
purify.addHook("afterSanitizeAttributes", (node) => {
  if (!is_input(node)) return;
  for (const name of node.getAttributeNames()) if (!TASK_MARK_ATTRIBUTES.has(name)) node.removeAttribute(name);
  node.setAttribute("disabled", "");
});

export function render_markdown(text: string, options: MarkdownOptions = {}): string {
  const { breaks = true, gfm = true } = options;
  const html = marked.parse(separate_bold_leads(text), { breaks, gfm, async: false }) as string;
  const clean = purify.sanitize(html, SERVICE_TEXT);
  return mark_citations(clean);
}

/** The Daily Brief's story bodies: plain markdown and sanitising, no chips. */
export function render_brief_body(body: string | null | undefined): string {
  const html = marked.parse(body ?? "", { async: false }) as string;
  return purify.sanitize(html, SERVICE_TEXT);
}

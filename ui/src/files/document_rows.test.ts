import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { ArtifactSummary } from "../native/records";
import { markdown_file_text, row_state_line } from "./document_rows";
import { safe_file_name } from "../kit/safe_file_name";

const NOW = new Date("2026-03-10T15:30:00");
const TODAY = "2026-03-10T09:07:00";
const EARLIER = "2026-03-03T14:05:00";

beforeAll(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterAll(() => vi.useRealTimers());

const doc = (status: string, extra: Partial<ArtifactSummary> = {}): ArtifactSummary => ({
  cuid: "a1",
  title: "Memo",
  status,
  ...extra,
});
const time_of = (iso: string) => new Date(iso).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
const day_of = (iso: string) => new Date(iso).toLocaleDateString(undefined, { month: "short", day: "numeric" });

describe("row state line", () => {
  it.each([
    { name: "writing a dash-joined key", d: doc("generating"), key: "cash-flow-and-leverage", line: "Writing cash flow and leverage…" },
    { name: "writing, no key yet", d: doc("generating"), key: undefined, line: "Writing…" },
    { name: "draft", d: doc("draft"), key: undefined, line: "Being scoped — a few questions to answer" },
    { name: "briefing", d: doc("briefing"), key: undefined, line: "Ready to write" },
    { name: "failed with a reason", d: doc("failed", { failureReason: "No material" }), key: undefined, line: "No material" },
    { name: "failed without one", d: doc("failed", { failureReason: null }), key: undefined, line: "Failed" },
    { name: "written, undated", d: doc("ready"), key: undefined, line: "Written" },
    { name: "written, unparsable date", d: doc("ready", { generatedAt: "soon" }), key: undefined, line: "Written" },
    {
      name: "partial, today",
      d: doc("partial", { generatedAt: TODAY }),
      key: undefined,
      line: `Written, with gaps · ${time_of(TODAY)}`,
    },
    {
      name: "written another day",
      d: doc("complete", { generatedAt: EARLIER }),
      key: undefined,
      line: `Written · ${day_of(EARLIER)} at ${time_of(EARLIER)}`,
    },
  ])("$name", ({ d, key, line }) => {
    expect(row_state_line(d, key)).toBe(line);
  });

  it.each(["constructor", "toString", "__proto__", "hasOwnProperty"])("an unknown status %s reads as written", (status) => {
    expect(row_state_line(doc(status), undefined)).toBe("Written");
  });
});

describe("Markdown download", () => {
  it.each([
    { title: "Memo", markdown: "  Body text\n", text: "# Memo\n\nBody text", file: "Memo.md" },
    { title: "Memo", markdown: " \n\t", text: "# Memo\n\n_Nothing has been written yet._", file: "Memo.md" },
    { title: "Memo", markdown: null, text: "# Memo\n\n_Nothing has been written yet._", file: "Memo.md" },
    { title: '//:*?"', markdown: "x", text: '# //:*?"\n\nx', file: "Document.md" },
  ])("$title with $markdown", ({ title, markdown, text, file }) => {
    expect(markdown_file_text(title, markdown)).toBe(text);
    expect(safe_file_name(title, "md")).toBe(file);
  });
});

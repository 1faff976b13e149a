import { describe, expect, it } from "vitest";
import { document_phase } from "./document_phase";
import { format_file_size } from "./file_size";
import { upload_progress_line } from "./upload_progress_line";
import { file_type_label } from "./DocumentDetails";

describe("document_phase", () => {
  it.each([
    { doc: { status: "error", processingStatus: "completed", indexedAt: "2026-01-01" }, key: "failed", label: "Failed", readable: false, busy: false },
    { doc: { status: "uploaded", processingStatus: "failed" }, key: "failed", label: "Failed", readable: false, busy: false },
    { doc: { processingStatus: "completed", indexedAt: "2026-01-01T00:00:00Z" }, key: "ready", label: "Ready", readable: true, busy: false },
    { doc: { processingStatus: "completed", indexedAt: null }, key: "indexing", label: "Indexing", readable: true, busy: true },
    { doc: { processingStatus: "completed" }, key: "indexing", label: "Indexing", readable: true, busy: true },
    { doc: { processingStatus: "in_progress" }, key: "summarizing", label: "Summarizing", readable: false, busy: true },
    { doc: { processingStatus: "queued" }, key: "queued", label: "Queued", readable: false, busy: true },
    { doc: {}, key: "queued", label: "Queued", readable: false, busy: true },
  ])("$doc.status $doc.processingStatus $doc.indexedAt is $key", ({ doc, ...phase }) => {
    expect(document_phase(doc)).toEqual(phase);
  });
});

describe("format_file_size", () => {
  it.each([
    { bytes: 0, text: "" },
    { bytes: undefined, text: "" },
    { bytes: null, text: "" },
    { bytes: 1, text: "1 B" },
    { bytes: 1023, text: "1023 B" },
    { bytes: 1024, text: "1 KB" },
    { bytes: 1280, text: "1.3 KB" },
    { bytes: 1536, text: "1.5 KB" },
    { bytes: 1_048_575, text: "1024 KB" },
    { bytes: 1024 ** 2, text: "1 MB" },
    { bytes: 4_812_344, text: "4.6 MB" },
    { bytes: 1024 ** 3, text: "1 GB" },
    { bytes: 1024 ** 4, text: "1024 GB" },
  ])("$bytes gives '$text'", ({ bytes, text }) => {
    expect(format_file_size(bytes)).toBe(text);
  });
});

describe("upload_progress_line", () => {
  const rows = [
    ["reading", "Reading"],
    ["uploading", "Uploading"],
    ["finalizing", "Saving"],
    ["done", "Saving"],
    ["error", "Saving"],
  ].flatMap(([phase, verb]) => [
    { phase, total: 1, index: 0, line: `${verb} report.pdf` },
    { phase, total: 3, index: 1, line: `${verb} report.pdf (2/3)` },
  ]);
  it.each(rows)("$phase, file $index of $total", ({ phase, total, index, line }) => {
    expect(upload_progress_line({ phase, total, index, name: "report.pdf" })).toBe(line);
  });
});

it.each([
  { mime: "application/pdf", label: "PDF" },
  { mime: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", label: "VND.OPENXMLFORMATS-OFFICEDOCUMENT.SPREADSHEETML.SHEET" },
  { mime: "text", label: "TEXT" },
])("the type of $mime reads $label", ({ mime, label }) => {
  expect(file_type_label(mime)).toBe(label);
});

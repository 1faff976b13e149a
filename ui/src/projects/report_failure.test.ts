import { describe, expect, it } from "vitest";
import { classify_report_failure, report_failure_title } from "./report_failure";

const GONE_TITLE = "This report is no longer available. It may have been deleted or replaced by a newer run.";
const FAILED_TITLE = "That report could not be loaded.";

describe("a failed report load", () => {
  it.each([
    { text: '/v1/projects/report returned 404 Not Found: {"error":"NOT_FOUND","message":"report not found"}', kind: "missing" },
    { text: "/v1/projects/report returned 404 Not Found: {}", kind: "missing" },
    { text: '/v1/projects/report returned 400 Bad Request: {"error":"NOT_FOUND"}', kind: "missing" },
    { text: '/v1/projects/report returned 410 Gone: {"error":"GONE"}', kind: "gone" },
    // Words that only mention the numbers or the code elsewhere decide nothing.
    { text: "token refresh failed (token endpoint returned 404 Not Found: {}) — sign in again", kind: "other" },
    { text: "keychain: Platform secure storage failure: Windows ERROR_NOT_FOUND", kind: "other" },
    { text: '/v1/projects/report returned 500 Internal Server Error: {"id":"req-404-NOT_FOUND"}', kind: "other" },
    { text: '/v1/projects/report returned 500 Internal Server Error: {"error":"not_found"}', kind: "other" },
    { text: "request failed: connection refused", kind: "other" },
    { text: "the report is gone", kind: "other" },
    { text: "response parse failed: expected value at line 1 column 1", kind: "other" },
  ])("$text → $kind", ({ text, kind }) => {
    expect(classify_report_failure(text)).toBe(kind);
    expect(report_failure_title(text)).toBe(kind === "other" ? FAILED_TITLE : GONE_TITLE);
  });
});

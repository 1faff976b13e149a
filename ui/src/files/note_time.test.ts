import { describe, expect, it } from "vitest";
import { format_note_time } from "./note_time";
import { pin_time_zone } from "../test/time_zone";

const plain = (text: string) => text.replace(/\s/g, " ");

describe("format_note_time", () => {
  pin_time_zone("America/New_York");

  // 15:30 on 17 Dec in New York.
  const now = new Date("2026-12-17T20:30:00Z");

  it.each([
    { createdAt: "2026-12-17T14:05:00Z", expected: "9:05 AM", why: "today shows only the time" },
    { createdAt: "2026-12-17T05:10:00Z", expected: "12:10 AM", why: "just after local midnight is still today" },
    { createdAt: "2026-12-17T04:59:00Z", expected: "Dec 16 at 11:59 PM", why: "the day before in local time, though the same UTC day" },
    { createdAt: "2025-03-02T17:00:00Z", expected: "Mar 2 at 12:00 PM", why: "another year" },
    { createdAt: "", expected: "", why: "empty" },
    { createdAt: null, expected: "", why: "absent" },
    { createdAt: "yesterday-ish", expected: "", why: "unparsable" },
  ])("$why", ({ createdAt, expected }) => {
    expect(plain(format_note_time(createdAt, now))).toBe(expected);
  });
});

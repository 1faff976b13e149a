import { afterEach, describe, expect, it } from "vitest";
import { brief_day_label, group_by_day } from "./brief_days";

const zone = process.env.TZ;
const in_zone = (tz: string) => {
  process.env.TZ = tz;
};
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe("day headings", () => {
  it.each([
    { date: "2026-12-14", label: "Monday, December 14, 2026" },
    { date: "2026-12-15T02:00:00Z", label: "Monday, December 14, 2026" },
    { date: "2026-12-14T23:30:00-08:00", label: "Monday, December 14, 2026" },
    { date: "2026-02-30", label: "Earlier" },
    { date: "2026-13-01", label: "Earlier" },
    { date: "soon", label: "Earlier" },
    { date: "", label: "Earlier" },
    { date: null, label: "Earlier" },
    { date: undefined, label: "Earlier" },
  ])("$date west of UTC reads $label", ({ date, label }) => {
    in_zone("America/Los_Angeles");
    expect(brief_day_label(date, "en-US")).toBe(label);
  });

  it("a date-only text is the same calendar day east of UTC", () => {
    in_zone("Asia/Tokyo");
    expect(brief_day_label("2026-12-14", "en-US")).toBe("Monday, December 14, 2026");
  });
});

describe("grouping by day", () => {
  const date_of = (entry: { date?: string }) => entry.date;
  const headings = (entries: { date?: string }[]) =>
    group_by_day(entries, date_of, "en-US").map((g) => [g.heading, g.entries.length]);

  it("a story of another day between two of one day makes three groups", () => {
    in_zone("UTC");
    expect(headings([{ date: "2026-12-14" }, { date: "2026-12-14" }, { date: "2026-12-13" }, { date: "2026-12-14" }])).toEqual([
      ["Monday, December 14, 2026", 2],
      ["Sunday, December 13, 2026", 1],
      ["Monday, December 14, 2026", 1],
    ]);
  });

  it("undated stories stand under Earlier wherever they fall", () => {
    in_zone("UTC");
    expect(headings([{}, { date: "bad" }, { date: "2026-12-14" }, {}])).toEqual([
      ["Earlier", 2],
      ["Monday, December 14, 2026", 1],
      ["Earlier", 1],
    ]);
  });
});

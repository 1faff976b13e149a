import { describe, expect, it } from "vitest";
import { safe_file_name } from "./safe_file_name";
import { merge_classes } from "./merge_classes";
import { button_classes } from "./Button";

describe("safe_file_name", () => {
  it.each([
    { name: "Q3:Results//Outlook", name_out: "Q3 Results Outlook.md" },
    { name: "A / B", name_out: "A   B.md" },
    { name: ' \\/:*?"<>| ', name_out: "Document.md" },
    { name: "", name_out: "Document.md" },
    { name: "   ", name_out: "Document.md" },
    { name: "Plain title", name_out: "Plain title.md" },
    { name: "a|b?c", name_out: "a b c.md" },
    { name: "/lead and trail\\", name_out: "lead and trail.md" },
  ])("$name gives $name_out", ({ name, name_out }) => {
    expect(safe_file_name(name, "md")).toBe(name_out);
  });
});

describe("merge_classes", () => {
  it("lets the caller's class win over the kit's for the same property", () => {
    const merged = merge_classes(button_classes("default", "default"), "px-8");
    expect(merged.split(" ")).toContain("px-8");
    expect(merged.split(" ")).not.toContain("px-4");
  });

  it("skips empty and false values and accepts lists and condition maps", () => {
    expect(merge_classes("a", false, null, undefined, "", ["b", { c: true, d: false }])).toBe("a b c");
  });
});

import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { twMerge } from "tailwind-merge";
import { describe, expect, it } from "vitest";
import { merge_classes } from "./merge_classes";

// Every text in the page's source (but the table itself), split into words:
// the class names are among them.
function source_words(): Set<string> {
  const root = join(import.meta.dirname, "..");
  const words = new Set<string>();
  const visit = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== "test") visit(path);
      } else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && entry.name !== "class_groups.ts") {
        const text = readFileSync(path, "utf8");
        for (const [, double, single, template] of text.matchAll(/"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)'|`((?:[^`\\]|\\.)*)`/g)) {
          for (const word of (double ?? single ?? template).split(/\s+|\$\{[^}]*\}/)) if (word) words.add(word);
        }
      }
    }
  };
  visit(root);
  return words;
}

// A class without its variants ("hover:", "[&_svg]:") and its important mark:
// variants merge the same way whatever the class.
function utility(word: string): string {
  let depth = 0;
  let start = 0;
  for (let i = 0; i < word.length; i++) {
    if (word[i] === "[" || word[i] === "(") depth++;
    else if (word[i] === "]" || word[i] === ")") depth--;
    else if (word[i] === ":" && depth === 0) start = i + 1;
  }
  return word.slice(start).replace(/^!|!$/g, "");
}

// The library's full table knows a utility when it drops the second of two copies.
const known_to_library = (word: string) => twMerge(`${word} ${word}`) === word;

describe("the class groups merge_classes knows", () => {
  const utilities = [...new Set([...source_words()].map(utility))].filter(known_to_library).sort();

  it("cover a page's worth of utilities", () => {
    expect(utilities.length).toBeGreaterThan(300);
    expect(utilities).toEqual(expect.arrayContaining(["px-4", "text-sm", "bg-primary/90", "size-4", "rounded-md"]));
  });

  it("merge every pair of the page's utilities as the library's full table does", () => {
    const differing: string[] = [];
    for (const first of utilities) {
      for (const second of utilities) {
        const pair = `${first} ${second}`;
        const expected = twMerge(pair);
        if (merge_classes(pair) !== expected) differing.push(`"${pair}" gives "${merge_classes(pair)}", not "${expected}"`);
      }
    }
    // A class listed here belongs to a group missing from class_groups.ts: add
    // the group (and its conflicts) from the library's default configuration.
    expect(differing).toEqual([]);
  });

  it.each([
    ["p-2 px-4", "p-2 px-4"],
    ["px-4 p-2", "p-2"],
    ["text-sm text-muted-foreground text-xs", "text-muted-foreground text-xs"],
    ["leading-tight text-sm/relaxed", "text-sm/relaxed"],
    ["hover:bg-accent bg-primary hover:bg-primary/90", "bg-primary hover:bg-primary/90"],
    ["size-4 w-8", "size-4 w-8"],
    ["w-8 h-4 size-4", "size-4"],
    ["truncate whitespace-pre-wrap", "truncate whitespace-pre-wrap"],
    ["[&_svg]:size-4 [&_svg]:size-3", "[&_svg]:size-3"],
    ["a-made-up-class p-2 p-3", "a-made-up-class p-3"],
  ])("%s gives %s", (input, output) => {
    expect(merge_classes(input)).toBe(output);
  });
});

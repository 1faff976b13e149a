import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

// The page's folders stand on floors: a module imports from its own folder and
// from folders on lower floors only, so the ground (bindings, kit, renderer,
// theme) never depends on a screen and a screen never on the frame.
const FLOORS: readonly (readonly string[])[] = [
  ["assets", "theme", "native", "kit", "markdown"],
  ["billing", "files"],
  ["feeds"],
  ["projects"],
  ["frame"],
];
// Imports that reach up on purpose: the briefing opens the project's run dialog.
const REACHING_UP = new Set(["files/DocumentWriter.tsx -> projects/RunDialog"]);

const SOURCE = resolve(__dirname);
const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*)["']([^"']+)["']/g;

const floor_of = (folder: string) => FLOORS.findIndex((floor) => floor.includes(folder));

function* page_modules(dir: string): Generator<string> {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (relative(SOURCE, path) !== "test") yield* page_modules(path);
    } else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && dir !== SOURCE) {
      yield path;
    }
  }
}

/** Every import of a page module that goes to a folder on its own floor or above (or to no floor). */
function imports_against_the_floors(): string[] {
  const wrong: string[] = [];
  for (const path of page_modules(SOURCE)) {
    const module = relative(SOURCE, path);
    const folder = module.split("/")[0];
    for (const [, specifier] of readFileSync(path, "utf8").matchAll(SPECIFIER)) {
      if (!specifier.startsWith(".")) continue;
      const target = relative(SOURCE, resolve(dirname(path), specifier));
      const target_folder = target.split("/")[0];
      if (target_folder === folder || REACHING_UP.has(`${module} -> ${target}`)) continue;
      const below = floor_of(target_folder) >= 0 && floor_of(target_folder) < floor_of(folder);
      if (!below) wrong.push(`${module} -> ${target}`);
    }
  }
  return wrong;
}

describe("import floors", () => {
  it("every folder of the page is on a floor", () => {
    const folders = readdirSync(SOURCE, { withFileTypes: true })
      .filter((entry) => entry.isDirectory() && entry.name !== "test")
      .map((entry) => entry.name);
    expect(folders.filter((folder) => floor_of(folder) < 0)).toEqual([]);
  });

  it("no module imports from its own floor's other folders or from above", () => {
    expect(imports_against_the_floors()).toEqual([]);
  });
});

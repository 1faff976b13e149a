// The page's weight from its production build (ui/dist): all of its
// JavaScript raw and brotli-compressed, and the JavaScript that the first
// paint loads (the entry script of index.html and the files it imports
// statically; screens imported on first show are left out). Each figure is a
// row of `make bench`'s table against its budget.
//
// Usage: node bench/page_weight.mjs [dist]
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const dist = process.argv[2] ?? new URL("../ui/dist", import.meta.url).pathname;
const KB = 1000;
const budgets = { raw: 700 * KB, brotli: 190 * KB, first_paint: 450 * KB };

const row = (name, budget, measured) =>
  console.log(["bench-row", name, kb(budget), kb(measured), (measured / budget).toFixed(2), "1.00"].join("\t"));
const kb = (bytes) => `${(bytes / KB).toFixed(1)} KB`;

try {
  const assets = join(dist, "assets");
  const scripts = readdirSync(assets).filter((name) => name.endsWith(".js"));
  const bytes = (name) => readFileSync(join(assets, name));
  const whole = Buffer.concat(scripts.map(bytes));
  const brotli = scripts.reduce(
    (sum, name) => sum + brotliCompressSync(bytes(name), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
    0,
  );

  // The entry script and, transitively, what it imports statically.
  const entry = /<script[^>]*type="module"[^>]*src="\/assets\/([^"]+\.js)"/.exec(readFileSync(join(dist, "index.html"), "utf8"));
  if (!entry) throw new Error("index.html names no entry script");
  const first_paint = new Set();
  const visit = (name) => {
    if (first_paint.has(name)) return;
    first_paint.add(name);
    for (const [, next] of bytes(name).toString("utf8").matchAll(/(?:from|import)\s*"\.\/([\w.-]+\.js)"/g)) visit(next);
  };
  visit(entry[1]);
  const first_paint_bytes = [...first_paint].reduce((sum, name) => sum + bytes(name).length, 0);

  console.log(`page JavaScript: ${scripts.length} files, ${kb(whole.length)} raw, ${kb(brotli)} brotli`);
  console.log(`first paint loads: ${[...first_paint].join(", ")} (${kb(first_paint_bytes)} raw)`);
  row("page JavaScript, raw (budget)", budgets.raw, whole.length);
  row("page JavaScript, brotli (budget)", budgets.brotli, brotli);
  row("first paint JavaScript, raw (budget)", budgets.first_paint, first_paint_bytes);
} catch (error) {
  for (const name of ["page JavaScript, raw (budget)", "page JavaScript, brotli (budget)", "first paint JavaScript, raw (budget)"])
    console.log(["bench-row", name, "FAILED", String(error.message ?? error)].join("\t"));
  process.exitCode = 1;
}

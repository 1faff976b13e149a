// Checks of what the real window shows: boxes measured in the page, and an
// accessibility audit by axe-core. axe-core is a development package of the
// page's folder; the test injects it through WebDriver, so it never reaches
// the page's own bundle.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const fromUi = createRequire(new URL("../../../ui/package.json", import.meta.url));
const axeSource = readFileSync(fromUi.resolve("axe-core/axe.min.js"), "utf8");

// Sets the window's outer size and waits until the page has taken it.
export async function resizeWindow(app, width, height) {
  await app.command("POST", "/window/rect", { width, height });
  await app.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`);
}

// The elements that scroll sideways (a scrollbar the user did not ask for):
// scrollable ones, and the page itself, whose content is wider than their box.
// Code blocks and tables scroll sideways on purpose.
export const sideScrollers = (app) =>
  app.execute(`
    const wide = (el) => el.scrollWidth > el.clientWidth + 1;
    const scrolls = (el) => ["auto", "scroll"].includes(getComputedStyle(el).overflowX);
    return [document.documentElement, ...document.body.querySelectorAll("*")]
      .filter((el) => !el.closest("pre, table, .md table") && wide(el) && (el === document.documentElement || scrolls(el)))
      .map((el) => el.tagName.toLowerCase() + (el.dataset.slot ? "[data-slot=" + el.dataset.slot + "]" : "") + " " + el.scrollWidth + ">" + el.clientWidth);`);

// Each element for the selector that is not wholly inside the window (or the
// box of the first element for `within`), by its text; [] when all are.
// `across` measures only left and right: for columns that scroll down.
export const outside = (app, selector, within = null, { across = false } = {}) =>
  app.execute(
    `const [selector, within, across] = arguments;
     const frame = within ? document.querySelector(within).getBoundingClientRect()
                          : { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
     return [...document.querySelectorAll(selector)]
       .filter((el) => {
         const r = el.getBoundingClientRect();
         return r.width === 0 || r.left < frame.left - 0.5 || r.right > frame.right + 0.5 ||
                (!across && (r.top < frame.top - 0.5 || r.bottom > frame.bottom + 0.5));
       })
       .map((el) => (el.getAttribute("aria-label") || el.textContent).trim().slice(0, 60) || el.tagName);`,
    [selector, within, across],
  );

// The critical and serious faults axe-core finds in the page as it stands.
// Contrast is left out: the colours are the theme's.
export async function auditFaults(app) {
  await app.execute(`if (window.axe) return true;\n${axeSource}\n;return true;`);
  return app.execute(`
    return axe.run(document, { rules: { "color-contrast": { enabled: false } }, resultTypes: ["violations"] })
      .then((result) => result.violations
        .filter((v) => v.impact === "critical" || v.impact === "serious")
        .map((v) => v.id + ": " + v.help + " — " + v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(" | ")));`);
}

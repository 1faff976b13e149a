// The report reader in the real program against the stand-in service: a
// finished report opens in the workspace, its citations preview the cited
// pages (a slow one never overwrites a later click), "Open in browser" hands
// the address to the default browser, and the report stays in the page's cache.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { test } from "node:test";

import { withSignedInApp } from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const REPORT = "Company deep dive";

// A click as a person makes it on the first element under `selector` whose
// text begins with `text`, once it exists.
async function click(app, selector, text) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const found = await app.execute(
      `const [selector, text] = arguments;
       for (const old of document.querySelectorAll("[data-e2e-target]")) old.removeAttribute("data-e2e-target");
       const el = [...document.querySelectorAll(selector)].find((e) => e.textContent.trim().startsWith(text));
       if (!el) return false;
       el.scrollIntoView({ block: "center" });
       el.setAttribute("data-e2e-target", "");
       return true;`,
      [selector, text],
    );
    if (found) break;
    if (Date.now() > deadline) throw new Error(`no ${selector} reading ${text}`);
    await sleep(50);
  }
  await app.click("[data-e2e-target]");
}

const popover_text = (app) =>
  app.execute(`return document.querySelector('[data-slot="citation-preview"]')?.textContent ?? null`);

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  const png = await app.command("GET", "/screenshot");
  writeFileSync(`${process.env.VAXEL_E2E_SHOTS}/${name}.png`, Buffer.from(png, "base64"));
}

test("a finished report previews its citations and stays cached", { timeout: 120000 }, (t) =>
  withSignedInApp(t, async ({ app, browser }) => {
    await click(app, 'nav[aria-label="Primary"] section button', "Halvorsen Marine");
    await app.waitFor(`return document.querySelector('[data-slot="project-workspace"]') !== null`);
    await click(app, '[data-pane="right"] button, [data-pane="right"] [role="button"]', REPORT);
    await app.waitFor(
      `return [...document.querySelectorAll('[data-pane="left"] [role="tab"]')].map((t) => t.textContent).join() === "Summary,Research,Audit"`,
      15000,
    );
    await click(app, '[data-pane="left"] [role="tab"]', "Research");

    // A cited page shows its own title.
    await click(app, '[data-pane="left"] a[data-citation]', "Annual report 2023");
    await app.waitFor(
      `return document.querySelector('[data-slot="citation-preview"]')?.textContent.includes("Halvorsen Marine — Annual report 2023")`,
    );
    await screenshot(app, "citation");

    // The slow page first, another at once: only the other's preview shows,
    // also once the slow one's fetch has given up.
    await click(app, '[data-pane="left"] a[data-citation]', "Order book filing");
    assert.match(await popover_text(app), /Reading the page…/);
    await click(app, '[data-pane="left"] a[data-citation]', "Credit rating note");
    await app.waitFor(
      `return document.querySelector('[data-slot="citation-preview"]')?.textContent.includes("Rating affirmed at BBB-, outlook stable")`,
    );
    await sleep(9000);
    const after = await popover_text(app);
    assert.match(after, /Rating affirmed at BBB-, outlook stable/);
    assert.doesNotMatch(after, /Slow page|Reading the page…|publishes no preview|could not be reached/);
    assert.deepEqual(
      await app.execute(`return [...document.querySelectorAll("a[data-open]")].map((a) => a.dataset.label)`),
      ["Credit rating note"],
    );

    await click(app, '[data-slot="citation-preview"] button', "Open in browser");
    await browser.waitFor(/^opened https:\/\/127\.0\.0\.1:48443\/pages\/credit-rating-note /);
    assert.equal(await popover_text(app), null);
    assert.equal(await app.execute(`return document.querySelectorAll("a[data-open]").length`), 0);

    const cache = await app.execute(`
      const index = JSON.parse(localStorage.getItem("vaxel.report.index"));
      return { index, text: index.length === 1 ? localStorage.getItem(index[0].key) : null };`);
    assert.equal(cache.index.length, 1);
    assert.equal(JSON.parse(cache.text).name, REPORT);
    assert.equal(cache.index[0].bytes, cache.text.length);
  }),
);

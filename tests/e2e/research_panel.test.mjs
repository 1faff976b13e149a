// The research panel in the real program against the stand-in service: a
// project's reports with their states, a copy that reaches the clipboard, a
// comparison run from the catalogue through its review, and a run the wallet
// cannot pay for.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { test } from "node:test";

import { standinRequest, withSignedInApp } from "./lib/session.mjs";

const PANEL = '[data-slot="research-panel"]';

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  await new Promise((r) => setTimeout(r, 700)); // let the window paint what the page shows
  const png = await app.command("GET", "/screenshot");
  writeFileSync(`${process.env.VAXEL_E2E_SHOTS}/${name}.png`, Buffer.from(png, "base64"));
}

// Clicks, from script, the first enabled button under `scope` whose text or accessible name is `name`.
const press = (app, scope, name, ms) =>
  app.waitFor(
    `const [scope, name] = ${JSON.stringify([scope, name])};
     const el = [...document.querySelectorAll(scope + " button, " + scope + " [role=button]")].find(
       (e) => e.textContent.trim() === name || e.getAttribute("aria-label") === name);
     if (!el || el.disabled) return false;
     el.click();
     return true;`,
    ms,
  );

// The rows of the panel: name, status text, and whether it has the comparison chevron.
const rows = (app) =>
  app.execute(`return [...document.querySelectorAll('${PANEL} [data-slot="report-row"]')].map((row) => ({
    name: row.querySelector('[data-slot="report-name"]').textContent.trim(),
    text: row.textContent,
    chevron: row.querySelector('button[aria-label="Show the comparable set"]') !== null,
  }))`);

async function openHalvorsen(app) {
  await app.waitFor(
    `const row = [...document.querySelectorAll('nav[aria-label="Primary"] section button')].find((b) =>
       b.textContent.trim().startsWith("Halvorsen Marine"));
     row?.click();
     return row !== undefined;`,
    15000,
  );
  await app.waitFor(`return document.querySelectorAll('${PANEL} [data-slot="report-row"]').length >= 4`, 15000);
}


test("Halvorsen Marine: states, a copy on the clipboard, and a reviewed comparison run", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await openHalvorsen(app);
    const shown = await rows(app);
    const row = (name) => shown.find((r) => r.name === name);
    assert.match(row("Management background").text, /Retry summary/);
    assert.match(row("Forensic accounts check").text, /Failed/);
    assert.match(row("Peer comparison").text, /Retry index/);
    assert.ok(row("Peer comparison").chevron);
    await screenshot(app, "research-panel");

    // Copy: the write starts inside the click and takes the report's text when it arrives.
    await app.execute(`
      const row = [...document.querySelectorAll('${PANEL} [data-slot="report-row"]')].find(
        (r) => r.querySelector('[data-slot="report-name"]').textContent.trim() === "Company deep dive");
      row.querySelector('button[aria-label="Copy raw markdown"]').id = "copy-deep-dive";`);
    await app.click("#copy-deep-dive");
    await app.waitFor(
      `return [...document.querySelectorAll('[data-slot="toast"]')].some((t) =>
         t.textContent.includes("Company deep dive content saved to your clipboard."))`,
      15000,
    );
    await app.execute(`
      const reader = document.createElement("button");
      reader.id = "read-clipboard";
      reader.textContent = "read";
      reader.style.cssText = "position:fixed;top:0;left:0;z-index:99999";
      reader.onclick = () => navigator.clipboard.readText().then(
        (text) => (window.__clipboard = text), (e) => (window.__clipboard = "refused: " + e));
      document.body.append(reader);`);
    await app.click("#read-clipboard");
    const copied = await app.waitFor(`return window.__clipboard`, 10000);
    assert.match(copied, /^# Company deep dive\n\n## Summary\n\n## Summary/);
    assert.match(copied, /\n\n## Research\n\n# Research notes: Halvorsen Marine ASA/);
    assert.ok(!copied.endsWith("\n"));
    await app.execute(`document.getElementById("read-clipboard").remove()`);

    // Add → Peer comparison → Continue: the run dialog builds the set, then the review opens.
    await press(app, PANEL, "Add");
    await app.waitFor(`return [...document.querySelectorAll('[data-slot="product-card"]')].length > 0`, 15000);
    await app.execute(`
      const card = [...document.querySelectorAll('[data-slot="product-card"]')].find((c) => c.textContent.startsWith("Peer comparison"));
      card.click();`);
    await press(app, '[role="dialog"]', "Continue");
    await app.waitFor(`return document.querySelector('[role="dialog"] h2')?.textContent === "Compare Halvorsen Marine?"`, 15000);
    await screenshot(app, "run-dialog");
    await press(app, '[role="dialog"]', "Continue", 15000);
    await app.waitFor(`return document.querySelector('[role="dialog"] h2')?.textContent === "Review the comparable set"`, 40000);
    await app.waitFor(`return document.querySelectorAll('[role="dialog"] [role="checkbox"]').length === 5`, 15000);

    await app.execute(`document.querySelector('[role="dialog"] [role="checkbox"]').click()`);
    await app.execute(`
      const set = (label, value) => {
        const input = document.querySelector('[role="dialog"] input[aria-label="' + label + '"]');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      };
      set("Company name", "Skagen Cold Stores");
      set("Website", "https://www.skagen-cold.example/about");`);
    await press(app, '[role="dialog"]', "Verify");
    await app.waitFor(`return document.querySelector('[role="dialog"]').textContent.includes("Verified")`, 15000);
    await screenshot(app, "review");
    await press(app, '[role="dialog"]', "Continue");
    await press(app, '[role="dialog"]', "Run 5 Agents");
    await app.waitFor(`return document.querySelector('[role="dialog"]') === null`, 15000);
    // The confirmed set runs: the new comparison row (the list's first) with its chevron.
    const running = await app.waitFor(
      `const rows = [...document.querySelectorAll('${PANEL} [data-slot="report-row"]')]
         .filter((r) => r.querySelector('[data-slot="report-name"]').textContent.trim() === "Peer comparison");
       const first = rows[0];
       return rows.length === 2 && first.querySelector('button[aria-label="Show the comparable set"]') !== null &&
         first.textContent;`,
      20000,
    );
    assert.match(running, /Queued|Running/);
    await screenshot(app, "comparison-running");
  }));

test("with an empty wallet a run asks for agents once, closes, and adds no row", (t) =>
  withSignedInApp(t, async ({ app }) => {
    const set = await standinRequest("POST", "/standin/wallet/balance", { balance: 0 });
    assert.equal(set.status, 200);
    await openHalvorsen(app);
    const before = (await rows(app)).length;
    await app.execute(`
      window.__overage = [];
      window.addEventListener("billing:overage-needed", (e) => window.__overage.push(e.detail));`);
    await press(app, PANEL, "Add");
    await app.waitFor(`return [...document.querySelectorAll('[data-slot="product-card"]')].length > 0`, 15000);
    await app.execute(`
      [...document.querySelectorAll('[data-slot="product-card"]')].find((c) => c.textContent.startsWith("Company deep dive")).click();`);
    await press(app, '[role="dialog"]', "Continue");
    await press(app, '[role="dialog"]', "Run Agent", 15000);
    await app.waitFor(
      `return !document.querySelector('[role="dialog"] h2') ||
         document.querySelector('[role="dialog"] h2').textContent !== "Run Company deep dive?"`,
      15000,
    );
    assert.deepEqual(await app.execute(`return window.__overage`), [1]);
    // The list once more from the service: still the same rows.
    await app.execute(`window.dispatchEvent(new CustomEvent("project:research-started", { detail: "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01" }))`);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal((await rows(app)).length, before);
    await screenshot(app, "overage");
  }));

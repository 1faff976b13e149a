// The projects pages in the real program against the stand-in service: the
// list, a project's workspace, its monitor news and details, and removing it.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { test } from "node:test";

import { withSignedInApp } from "./lib/session.mjs";

// Clicks the first element under `selector` whose text (or accessible name) is `name`.
const press = (app, selector, name) =>
  app.waitFor(
    `const [selector, name] = arguments;
     const el = [...document.querySelectorAll(selector)].find(
       (e) => e.textContent.trim() === name || e.getAttribute("aria-label") === name);
     if (!el || el.disabled) return false;
     el.click();
     return true;`.replace("arguments", JSON.stringify([selector, name])),
  );

const rail_projects = (app) =>
  app.execute(`return [...document.querySelectorAll('nav[aria-label="Primary"] section button')]
    .map((b) => b.textContent.trim()).filter((t) => t !== "")`);

const list_rows = (app) =>
  app.execute(`return [...document.querySelectorAll('main [data-project-uuid]')].map((li) => ({
    uuid: li.dataset.projectUuid,
    name: li.querySelector('[data-slot="project-open"] span').textContent,
    details: li.querySelector('[data-slot="project-details"]').textContent,
  }))`);

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  const png = await app.command("GET", "/screenshot");
  writeFileSync(`${process.env.VAXEL_E2E_SHOTS}/${name}.png`, Buffer.from(png, "base64"));
}

test("a project opens from the list into its two-pane workspace", (t) =>
  withSignedInApp(t, async ({ app }) => {
    const rail = await app.waitFor(`return document.querySelectorAll('nav section button').length > 1`);
    assert.ok(rail);
    const first = (await rail_projects(app))[0];
    await press(app, 'nav[aria-label="Primary"] section button', first);
    await app.waitFor(`return document.querySelector('[data-slot="project-workspace"]') !== null`);
    await screenshot(app, "workspace");
    await press(app, "header nav a, header nav button", "Projects");
    const rows = await app.waitFor(`return document.querySelectorAll('main [data-project-uuid]').length > 0`).then(() =>
      list_rows(app),
    );
    await screenshot(app, "list");
    assert.ok(rows.length > 1);
    assert.ok(rows.every((row) => row.details.includes("Added ")));
  }));

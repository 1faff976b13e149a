// The projects pages in the real program against the stand-in service: the
// list newest first, a project's workspace, its monitor news and details,
// removing it from the header; and research that finishes while the user
// works elsewhere, announced on the desktop.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { commandCalls, countCommandCalls, untilAnswered } from "./lib/command_calls.mjs";
import { standinRequest, withSignedInApp } from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const HALVORSEN = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01";

// Clicks the first element under `selector` whose text or accessible name is `name`, once it is there and enabled.
const press = (app, selector, name) =>
  app.waitFor(`
    const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find(
      (e) => e.textContent.trim() === ${JSON.stringify(name)} || e.getAttribute("aria-label") === ${JSON.stringify(name)});
    if (!el || el.disabled) return false;
    el.click();
    return true;`);

// Opens a project from the rail; a row reads its name, then its ticker when it has one.
const open_from_rail = (app, name) =>
  app.waitFor(`
    const row = [...document.querySelectorAll('nav[aria-label="Primary"] section:first-of-type button')].find(
      (b) => b.textContent.trim().startsWith(${JSON.stringify(name)}));
    row?.click();
    return Boolean(row);`);

const rail_projects = (app) =>
  app.execute(`return [...document.querySelectorAll('nav[aria-label="Primary"] section:first-of-type button')]
    .map((b) => b.textContent.trim()).filter((t) => t !== "")`);

const list_rows = (app) =>
  app.waitFor(`
    const rows = [...document.querySelectorAll('main [data-project-uuid]')];
    return rows.length === 0 ? null : rows.map((li) => ({
      uuid: li.dataset.projectUuid,
      name: li.querySelector('[data-slot="project-open"] span').textContent,
      details: li.querySelector('[data-slot="project-details"]').textContent,
      side: li.lastElementChild.textContent,
    }));`);

// Waits until the bell reads `label` (its news arrive after the header shows).
const bell_reads = (app, label) =>
  app.waitFor(`return document.querySelector('header button[title="Monitors"]')?.getAttribute("aria-label") === ${JSON.stringify(label)}`);

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  const png = await app.command("GET", "/screenshot");
  writeFileSync(join(process.env.VAXEL_E2E_SHOTS, `${name}.png`), Buffer.from(png, "base64"));
}

async function open_projects_list(app) {
  await open_from_rail(app, "Copperline Logistics");
  await press(app, 'nav[aria-label="Breadcrumb"] button', "Projects");
  return list_rows(app);
}

test("projects newest first, a workspace with monitor news and details, removed from the header", (t) =>
  withSignedInApp(t, async ({ app }) => {
    const rows = await open_projects_list(app);
    assert.deepEqual(
      rows.map((r) => r.name),
      ["European cold-chain market", "Copperline Logistics", "Halvorsen Marine", "Nordvik Offshore Systems"],
    );
    assert.match(rows[0].details, /^Not established·Added [A-Z][a-z]{2} \d{1,2}, \d{4}$/);
    assert.match(rows[1].details, /^copperline\.example·Privately held·Added /);
    assert.match(rows[2].details, /^halvorsen-marine\.example·Publicly listed on XOSL·Added .*·Only you$/);
    assert.match(rows[2].side, /^HALV XOSLVerified×$/);

    // Open Halvorsen: its workspace, and a bell with news not yet seen.
    await app.execute(`document.querySelector('[data-project-uuid="${HALVORSEN}"] [data-slot="project-open"]').click(); return true;`);
    await app.waitFor(`return document.querySelector('[data-slot="project-workspace"]') !== null`);
    await bell_reads(app, "Monitors — new activity");
    await press(app, "header button", "Monitors — new activity");
    const events = await app.waitFor(`
      const items = [...document.querySelectorAll('[data-event-uuid]')];
      return items.length === 3 ? items.map((li) => li.querySelectorAll("a").length) : null;`);
    assert.deepEqual(events, [3, 0, 1]);
    await screenshot(app, "monitors");
    await bell_reads(app, "Monitors");
    await app.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);

    // Away and back: the marker holds.
    await press(app, 'nav[aria-label="Primary"] button', "Home");
    await open_from_rail(app, "Halvorsen Marine");
    await app.waitFor(`return document.querySelector('[data-slot="project-workspace"]') !== null`);
    await sleep(1000); // the refresh on opening has answered
    await bell_reads(app, "Monitors");

    // Details.
    await press(app, "header button", "Project details");
    const details = await app.waitFor(`
      const drawer = document.querySelector('[data-slot="drawer-content"]');
      return drawer && drawer.textContent.includes("Everything held for this project.") ? drawer.textContent : null;`);
    for (const text of ["Halvorsen Marine ASA", "Confirmed against public registers", "Only you", "Ready"]) {
      assert.ok(details.includes(text), `the drawer shows ${text}`);
    }
    await screenshot(app, "details");
    await app.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
    await app.waitFor(`return document.querySelector('[data-slot="drawer-content"]') === null`);

    // Remove from the header: the list shown next and the rail lose it.
    await press(app, "header button", "Remove project");
    await press(app, '[role="alertdialog"] button', "Remove project");
    const after = await app.waitFor(`
      const rows = [...document.querySelectorAll('main [data-project-uuid]')].map((li) => li.dataset.projectUuid);
      return rows.length === 3 ? rows : null;`);
    assert.ok(!after.includes(HALVORSEN));
    await app.waitFor(`return !document.querySelector('nav[aria-label="Primary"]').textContent.includes("Halvorsen")`);
    assert.deepEqual(await rail_projects(app), ["European cold-chain market", "Copperline Logistics", "Nordvik Offshore Systems"]);
  }));

// The stand-in desktop notification service on the session bus of this run.
async function startNotificationServer() {
  const root = mkdtempSync(join(tmpdir(), "vaxel-notify-"));
  const log = join(root, "notifications.jsonl");
  const script = join(dirname(fileURLToPath(import.meta.url)), "../integration/fake_notification_server.py");
  const child = spawn("/usr/bin/python3", [script, log], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    child.stdout.once("data", (d) => (String(d).startsWith("ready") ? resolve() : reject(new Error(String(d)))));
    child.once("exit", (code) => reject(new Error(`the notification service ended (${code})`)));
  });
  return {
    notifications: () =>
      existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l)) : [],
    stop() {
      child.kill("SIGTERM");
      rmSync(root, { recursive: true, force: true });
    },
  };
}

// The page's report watcher asks for the running reports every 20 s. A wait
// for its next poll covers one interval and the time the answer takes.
const WATCHER_POLL_MS = 20_000;
const NEXT_POLL_MS = WATCHER_POLL_MS + 10_000;

// Counts the watcher's polls from now on, and waits for one to be answered:
// the reports running then are known to it.
async function watcher_polls_counted(app) {
  await countCommandCalls(app);
  await untilAnswered(app, "reports_active", 1, NEXT_POLL_MS);
}

test("a running report that finishes is announced once; after signing out, nothing is polled", async (t) => {
  const desktop = await startNotificationServer();
  t.after(() => desktop.stop());

  await withSignedInApp(t, async ({ app }) => {
    await watcher_polls_counted(app);
    const moved = await standinRequest("POST", "/standin/clock/advance", { seconds: 600 });
    assert.equal(moved.status, 200);
    // The next poll finds the report gone: it is announced.
    await untilAnswered(app, "reports_active", 2, NEXT_POLL_MS);
    const deadline = Date.now() + 10_000;
    while (desktop.notifications().length === 0 && Date.now() < deadline) await sleep(250);
    // One more poll: nothing is announced twice.
    await untilAnswered(app, "reports_active", 3, NEXT_POLL_MS);
    await sleep(2000);
    assert.deepEqual(
      desktop.notifications().map((n) => [n.summary, n.body]),
      [["Research ready", "Company deep dive — Copperline Logistics is ready to read."]],
    );
  });

  // The counter has seen the watcher's polls above.
  await withSignedInApp(t, async ({ app }) => {
    await countCommandCalls(app);
    const before = desktop.notifications().length;
    await app.invoke("sign_out");
    await app.waitFor(`return document.querySelector(".gate") !== null`);
    const { asked } = await commandCalls(app, "reports_active");
    await standinRequest("POST", "/standin/clock/advance", { seconds: 600 });
    await sleep(WATCHER_POLL_MS + 5000);
    assert.equal((await commandCalls(app, "reports_active")).asked, asked, "the page polled after signing out");
    assert.equal(desktop.notifications().length, before);
  });
});

// The page's life in the window: a reload starts it with no subscription of
// the old page, and a web process that dies is replaced and the page loaded again.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { binary, withApp } from "./lib/app.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Counts, in the page, the handlers each "auth:changed" delivery names.
const COUNT_TARGETS = `
  window.__targets = [];
  const deliver = window.__VAXEL_IPC__.deliver;
  window.__VAXEL_IPC__.deliver = (m) => {
    if (m && m.event === "auth:changed") window.__targets.push(m.targets.length);
    return deliver(m);
  };
  return true;`;

async function targetsOfOneEvent(app) {
  await app.execute(COUNT_TARGETS);
  // Signing out while signed out changes nothing but still tells the page.
  assert.equal((await app.invoke("sign_out")).status, 200);
  return app.waitFor("return window.__targets.length === 1 && window.__targets[0]");
}

const loads = (app) => app.log.matching(/^page: loaded$/).length;

test("after a reload each event reaches the page's listeners once", () =>
  withApp(async (app) => {
    await app.waitFor("return !!document.querySelector('.gate')");
    const before = await targetsOfOneEvent(app);
    await app.execute("location.reload(); return null");
    await app.log.waitFor(/^page: loaded$/);
    while (loads(app) < 2) await sleep(50);
    await app.waitFor("return !!document.querySelector('.gate') && !!window.__VAXEL_IPC__");
    await sleep(300); // the new page's subscriptions are in place
    assert.equal(await targetsOfOneEvent(app), before);
  }));

// This run's processes of one name (as /proc shows it, cut at 15 bytes) below its WebDriver.
function processesNamed(app, name) {
  const parent = new Map();
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const below = (pid) => {
    for (let p = parent.get(pid); p; p = parent.get(p)) if (p === app.driver.pid) return true;
    return false;
  };
  return [...parent.keys()].filter((pid) => {
    try {
      return below(pid) && readFileSync(`/proc/${pid}/comm`, "utf8").trim() === name;
    } catch {
      return false;
    }
  });
}

test("a web process that dies is replaced and the page loaded again", () =>
  withApp(async (app) => {
    await app.waitFor("return !!document.querySelector('.gate')");
    const before = processesNamed(app, "WebKitWebProces");
    assert.ok(before.length > 0, "no web process found");
    for (const pid of before) process.kill(pid, "SIGKILL");
    const deadline = Date.now() + 20000;
    while (loads(app) < 2 && Date.now() < deadline) await sleep(100);
    assert.equal(loads(app), 2, "the page was not loaded again");
    // WebDriver ends its session with the crashed page, so the program's own lines tell the rest.
    assert.ok(app.log.matching(/^page: the web process crashed; loading the page again$/).length >= 1);
  }));

test("a page whose web process dies on every load is loaded again a few times, then given up", () =>
  withApp(async (app) => {
    await app.waitFor("return !!document.querySelector('.gate')");
    const gaveUp = () => app.log.matching(/; the page is not loaded again$/).length > 0;
    const deaths = () => app.log.matching(/^page: the web process crashed/).length;
    const reloads = () => app.log.matching(/^page: the web process crashed; loading the page again$/).length;
    const deadline = Date.now() + 30000;
    // Each load of the page ends its web process (a process ended while it
    // starts up takes the engine down with it, so each kill waits for the load).
    for (let round = 1; round <= 6 && !gaveUp(); round++) {
      while (loads(app) < round && Date.now() < deadline) await sleep(50);
      for (const pid of processesNamed(app, "WebKitWebProces")) process.kill(pid, "SIGKILL");
      while (deaths() < round && Date.now() < deadline) await sleep(50);
    }
    assert.ok(gaveUp(), `still loading the page again after ${reloads()} reloads`);
    assert.equal(reloads(), 3);
    await sleep(3000);
    assert.equal(loads(app), 4, "the page was loaded again after it was given up");
    assert.deepEqual(processesNamed(app, "WebKitWebProces"), [], "a web process came back");
  }));

// The program under a shell that writes down its exit status: WebDriver, which
// starts the program, keeps that to itself.
function programRecordingItsEnd() {
  const dir = mkdtempSync(join(tmpdir(), "vaxel-exit-"));
  const ending = join(dir, "status");
  const program = join(dir, "run-recording-exit");
  const quote = (text) => `'${text.replaceAll("'", `'\\''`)}'`;
  writeFileSync(program, `#!/bin/sh\n${quote(binary)} "$@"\necho $? > ${quote(ending)}\n`, { mode: 0o755 });
  return {
    program,
    ending: () => (existsSync(ending) ? readFileSync(ending, "utf8").trim() : null),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

test("terminating the program quits it in order, as closing its window does", async (t) => {
  const run = programRecordingItsEnd();
  t.after(run.remove);
  await withApp(
    async (app) => {
      await app.waitFor("return !!document.querySelector('.gate')");
      const [program] = processesNamed(app, "vaxel");
      assert.ok(program, "the program's process was not found");
      process.kill(program, "SIGTERM");
      await app.log.waitFor(/^shell: stopped$/, 15000);
      const deadline = Date.now() + 5000;
      while (run.ending() === null && Date.now() < deadline) await sleep(50);
      assert.equal(run.ending(), "0", "the program's exit status");
      assert.deepEqual(app.log.matching(/^vaxel: quitting with work still running$/), []);
    },
    { program: run.program },
  );
});

// A whole update through the program. First the plug-ins alone: the page asks the updater, which reads
// the stand-in's release feed; the release (signed by Debian's minisign with
// the build's update key) is downloaded with progress reaching the page,
// verified, and installed in place of the running copy of the program, which
// then restarts into it. The program runs from a copy in a temporary folder,
// so the installation replaces only that copy.
import assert from "node:assert/strict";
import { chmodSync, copyFileSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { binary, buildDir, startStandin, withApp } from "./lib/app.mjs";
import { installFakeBrowser } from "./lib/fake_browser.mjs";
import { clearTokenEntry, signIn, standinRequest } from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs a script that lets the page restart the program a moment after it
// returns. On a slow machine the restart can take the page before the driver
// answers, so a failed answer is no failure: the caller waits for the page to
// load again.
const startRestart = (app, script) => app.execute(script).catch(() => null);

// How many times the program has loaded its page, once the restarted one has
// loaded (or 20 s have passed).
async function pageLoadsAfterRestart(app) {
  const deadline = Date.now() + 20000;
  while (app.log.matching(/^page: loaded$/).length < 2 && Date.now() < deadline) await sleep(100);
  return app.log.matching(/^page: loaded$/).length;
}

// The process running the program file at `path` (its link reads "<path> (deleted)" once replaced).
function processOf(path) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const exe = readlinkSync(`/proc/${entry}/exe`);
      if (exe === path || exe === `${path} (deleted)`) return { pid: Number(entry), exe };
    } catch {}
  }
  return null;
}

// Runs in the page: check, then download and install while collecting the
// progress messages of the channel the page names.
const UPDATE_IN_PAGE = `
  const CHANNEL = 424242;
  const seen = [];
  const deliver = window.__VAXEL_IPC__.deliver;
  window.__VAXEL_IPC__.deliver = (m) => (m && m.channel === CHANNEL ? seen.push(m.message) : deliver(m));
  const call = (name, args) => fetch("ipc://localhost/" + encodeURIComponent(name), {
      method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(args)})
    .then(async (r) => ({ status: r.status, body: JSON.parse(await r.text()) }));
  return (async () => {
    const offer = await call("plugin:updater|check", {});
    if (offer.status !== 200 || offer.body === null) return { offer };
    const install = await call("plugin:updater|download_and_install", { rid: offer.body.rid, onEvent: CHANNEL });
    await new Promise((r) => setTimeout(r, 200));
    return { offer, install, seen };
  })();`;

test("the program updates itself from the stand-in's feed and restarts into the new version", async (t) => {
  const standin = await startStandin();
  if (!standin) return t.skip("this build has no stand-in service");
  const dir = mkdtempSync(join(tmpdir(), "vaxel-update-e2e-"));
  try {
    assert.equal(standin.child.exitCode, null, "another stand-in holds the port");
    const program = join(dir, "vaxel");
    copyFileSync(binary, program);
    chmodSync(program, 0o755);
    // The release: the same program with a marker after its end, so the installed file is told apart.
    const release = Buffer.concat([readFileSync(binary), Buffer.from("\nvaxel e2e release 9.0.0\n")]);
    writeFileSync(join(dir, "release.bin"), release);
    const published = await standinRequest("POST", "/standin/update/release", { version: "9.0.0", file: join(dir, "release.bin") });
    assert.equal(published.status, 200, published.body);

    await withApp(
      async (app) => {
        const before = processOf(program);
        assert.ok(before, "the copy of the program is not running");
        const result = await app.execute(UPDATE_IN_PAGE);
        assert.equal(result.offer.status, 200, JSON.stringify(result.offer));
        assert.equal(result.offer.body.version, "9.0.0");
        assert.equal(result.install.status, 200, JSON.stringify(result.install));

        const seen = result.seen;
        assert.deepEqual(seen[0], { event: "Started", data: { contentLength: release.length } });
        assert.deepEqual(seen.at(-1), { event: "Finished" });
        const chunks = seen.slice(1, -1);
        assert.ok(chunks.length > 1 && chunks.every((m) => m.event === "Progress"));
        assert.equal(chunks.reduce((sum, m) => sum + m.data.chunkLength, 0), release.length);

        // Installed: the copy's file is the release; the running image is the replaced one.
        assert.ok(readFileSync(program).equals(release));
        assert.equal(processOf(program).exe, `${program} (deleted)`);
        assert.equal(readdirSync(dir).sort().join(","), "release.bin,vaxel", "no temporary file is left");

        // Restart: the same process starts afresh from the new file and loads its page again.
        // Sent after the script returns: the driver loses the page when the process is replaced.
        await startRestart(app, `setTimeout(() => fetch("ipc://localhost/" + encodeURIComponent("plugin:process|restart"),
          {method: "POST", headers: {"Content-Type": "application/json"}, body: "{}"}), 100); return null;`);
        assert.equal(await pageLoadsAfterRestart(app), 2, "the restarted program did not load its page");
        const after = processOf(program);
        assert.deepEqual(after, { pid: before.pid, exe: program });
        assert.ok(readFileSync(`/proc/${after.pid}/cmdline`, "utf8").split("\0").includes("--automation"));
      },
      { program },
    );
  } finally {
    await standinRequest("DELETE", "/standin/update/release").catch(() => {});
    await standin.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

// The same road from the user's side: signed in, the banner offers the release,
// "Update & Restart" downloads it with a percentage, installs it and restarts.

// Every distinct text the banner's card shows, in order.
const WATCH_BANNER = `
  window.__bannerTexts = [];
  const look = () => {
    const card = document.querySelector("[data-slot=update-banner]");
    const text = card ? card.textContent : "";
    if (window.__bannerTexts.at(-1) !== text) window.__bannerTexts.push(text);
  };
  new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });
  return true;`;

// Holds the page's call to restart until the test lets it go, so what the card
// showed can be read before the restart takes the page away.
const HOLD_RESTART = `
  const restart = "ipc://localhost/" + encodeURIComponent("plugin:process|restart");
  const original = window.fetch;
  let release;
  const released = new Promise((r) => (release = r));
  window.__restartAsked = false;
  window.__releaseRestart = () => setTimeout(release, 100);
  window.fetch = (url, init) => {
    if (String(url) !== restart) return original(url, init);
    window.__restartAsked = true;
    return released.then(() => original(url, init));
  };
  return true;`;

async function until(app, script, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await app.execute(script);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for: ${script}`);
    await sleep(100);
  }
}

test("the banner offers the update, shows its progress, installs it and restarts into it", async (t) => {
  const standin = await startStandin();
  if (!standin) return t.skip("this build has no stand-in service");
  const dir = mkdtempSync(join(tmpdir(), "vaxel-banner-e2e-"));
  const program = join(dir, "vaxel");
  const browser = installFakeBrowser({ program, ca: join(buildDir, "testca/ca.pem") });
  clearTokenEntry();
  try {
    assert.equal(standin.child.exitCode, null, "another stand-in holds the port");
    copyFileSync(binary, program);
    chmodSync(program, 0o755);
    const release = Buffer.concat([readFileSync(binary), Buffer.from("\nvaxel e2e release 9.1.0\n")]);
    writeFileSync(join(dir, "release.bin"), release);
    const published = await standinRequest("POST", "/standin/update/release", { version: "9.1.0", file: join(dir, "release.bin") });
    assert.equal(published.status, 200, published.body);

    await withApp(
      async (app) => {
        const before = processOf(program);
        await app.execute(WATCH_BANNER);
        await signIn(app);

        // The check at mount finds the release.
        const offered = await until(app, `const c = document.querySelector("[data-slot=update-banner]"); return c && c.textContent`);
        assert.match(offered, /^Update availableVaxel 9\.1\.0 is ready to install\./);
        await app.execute(HOLD_RESTART);
        await app.execute(`[...document.querySelectorAll("[data-slot=update-banner] button")]
          .find((b) => b.textContent.trim() === "Update & Restart").click(); return true;`);

        // Installed, the page asks to restart: read what the card showed, then let the restart go.
        await until(app, "return window.__restartAsked", 30000);
        const texts = await app.execute("return window.__bannerTexts");
        assert.ok(texts.some((t) => /^Downloading update…\d+%$/.test(t)), JSON.stringify(texts));
        await startRestart(app, "window.__releaseRestart(); return null");
        assert.equal(await pageLoadsAfterRestart(app), 2, "the program did not restart");
        assert.ok(readFileSync(program).equals(release), "the release was not installed");
        assert.deepEqual(processOf(program), { pid: before.pid, exe: program });
      },
      { program, env: browser.env },
    );
  } finally {
    await standinRequest("DELETE", "/standin/update/release").catch(() => {});
    await standin.stop();
    browser.remove();
    clearTokenEntry();
    rmSync(dir, { recursive: true, force: true });
  }
});

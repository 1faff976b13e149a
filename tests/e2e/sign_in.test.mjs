// The whole sign-in road through the real program: the gate's button opens the
// default browser (a fake one that asks the local stand-in identity provider
// and hands its callback to the program as a second copy), the page turns
// signed in, the tokens outlive a restart in the session's Secret Service, and
// signing out removes them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { binary, buildDir, startApp, startStandin, urlDigest } from "./lib/app.mjs";
import { installFakeBrowser } from "./lib/fake_browser.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ca = join(buildDir, "testca/ca.pem");

// The credential store's entry: service = the application identifier of this build.
function appIdentifier() {
  try {
    const cache = readFileSync(join(buildDir, "CMakeCache.txt"), "utf8");
    return cache.match(/^VAXEL_APP_ID:[A-Z]+=(.*)$/m)?.[1] ?? "com.vaxel.client";
  } catch {
    return "com.vaxel.client";
  }
}
const entry = ["service", appIdentifier(), "account", "oauth-tokens"];

// Whether the session's Secret Service holds the token entry. Only the exit
// status is read: the secret itself never reaches the test's output.
function tokenEntryStored() {
  const lookup = spawnSync("secret-tool", ["lookup", ...entry], { stdio: "ignore", timeout: 10000 });
  if (lookup.error) throw lookup.error;
  return lookup.status === 0;
}

function clearTokenEntry() {
  spawnSync("secret-tool", ["clear", ...entry], { stdio: "ignore", timeout: 10000 });
}

// The stand-in of this build; another one on the fixed port (another build's,
// with another test root) would be answering in its place.
async function ownStandin(t) {
  const standin = await startStandin();
  if (!standin) {
    t.skip("this build has no stand-in service");
    return null;
  }
  const listening =
    standin.child.exitCode === null &&
    (await new Promise((resolve) => {
      let out = "";
      const timer = setTimeout(() => resolve(false), 5000);
      standin.child.stdout.on("data", (d) => {
        out += d;
        if (out.includes("standin: listening")) {
          clearTimeout(timer);
          resolve(true);
        }
      });
      standin.child.once("exit", () => {
        clearTimeout(timer);
        resolve(false);
      });
    }));
  if (!listening) {
    await standin.stop();
    throw new Error("the stand-in service did not start; does another one hold port 48443?");
  }
  return standin;
}

// Keeps, in the page, every "auth:" event the page's own listeners are handed.
const RECORD_AUTH_EVENTS = `
  if (!window.__authEventsSeen) {
    const seen = [];
    const deliver = window.__VAXEL_IPC__.deliver;
    window.__VAXEL_IPC__.deliver = (m) => {
      if (m && typeof m.event === "string" && m.event.startsWith("auth:")) seen.push({ event: m.event, payload: m.payload });
      return deliver(m);
    };
    window.__authEventsSeen = seen;
  }
  return true;`;

const authEvents = (app, name) =>
  app.execute(`return (window.__authEventsSeen || []).filter((e) => e.event === arguments[0]).map((e) => e.payload);`, [
    name,
  ]);

// What the page shows: the sign-in gate (and its error line), the wait for the
// browser, the session check, or the signed-in frame.
const PAGE_STATE = `
  const gate = document.querySelector(".gate");
  const error = document.querySelector(".gate .error")?.textContent ?? null;
  if (!gate) return { view: document.querySelector("main.content") ? "signed-in" : "none", error };
  const signIn = [...gate.querySelectorAll("button")].some((b) => b.textContent.trim() === "Sign in with browser");
  if (signIn) return { view: "signed-out", error };
  return { view: gate.textContent.includes("Waiting for your browser") ? "waiting" : "loading", error };`;

async function pageReaches(app, view, ms = 15000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const state = await app.execute(PAGE_STATE);
    if (state.view === view) return state;
    if (Date.now() > deadline) throw new Error(`the page shows ${JSON.stringify(state)}, not ${view}`);
    await sleep(50);
  }
}

async function eventsArrive(app, name, count, ms = 15000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const payloads = await authEvents(app, name);
    if (payloads.length >= count) return payloads;
    if (Date.now() > deadline) {
      const seen = await app.execute("return window.__authEventsSeen || []");
      throw new Error(`the page got ${payloads.length} "${name}" events, not ${count}; all: ${JSON.stringify(seen)}`);
    }
    await sleep(50);
  }
}

// A step of the browser; when it does not come, the page's error line usually says why.
async function browserLogs(app, browser, pattern) {
  try {
    return await browser.waitFor(pattern);
  } catch (e) {
    const page = await app.execute(PAGE_STATE).catch(() => null);
    throw new Error(`${e.message}\nthe page shows ${JSON.stringify(page)}`);
  }
}

const clickSignIn = (app) =>
  app.execute(`
    const button = [...document.querySelectorAll(".gate button")].find((b) => b.textContent.trim() === "Sign in with browser");
    button.click();
    return true;`);

async function call(app, name, args = {}) {
  const answer = await app.invoke(name, args);
  return { status: answer.status, body: JSON.parse(answer.body) };
}

// One road: a private browser, the stand-in, and every program started here, all stopped at the end.
async function withRoad(t, mode, body) {
  const standin = await ownStandin(t);
  if (!standin) return;
  const browser = installFakeBrowser({ program: binary, ca, mode });
  const apps = [];
  const start = async () => {
    const app = await startApp({ env: browser.env });
    apps.push(app);
    await app.execute(RECORD_AUTH_EVENTS);
    return app;
  };
  clearTokenEntry();
  try {
    await body({ start, browser });
  } finally {
    for (const app of apps) await app.close();
    await standin.stop();
    browser.remove();
    clearTokenEntry();
  }
}

test("signing in through the browser lasts across a restart, and signing out empties the store", (t) =>
  withRoad(t, "follow", async ({ start, browser }) => {
    // First run: signed out, then through the browser to signed in.
    let app = await start();
    await pageReaches(app, "signed-out");
    assert.equal(tokenEntryStored(), false);
    const started = Math.floor(Date.now() / 1000);
    await clickSignIn(app);

    assert.equal(
      await browserLogs(app, browser, /^opened /),
      "opened https://127.0.0.1:48443/oauth/authorize" +
        " keys=response_type,client_id,redirect_uri,scope,state,code_challenge,code_challenge_method",
    );
    assert.equal(await browserLogs(app, browser, /^answer /), "answer 302 vaxel://auth/callback keys=code,state");
    assert.equal(await browserLogs(app, browser, /^started program/), "started program: exit 0");
    assert.match(await app.log.waitFor(/^deep-link: /), /^deep-link: vaxel:\/\/auth\/callback sha256=[0-9a-f]{64}$/);

    const [changed] = await eventsArrive(app, "auth:changed", 1);
    assert.equal(changed.signedIn, true);
    // The stand-in's access tokens live an hour.
    assert.ok(Math.abs(changed.expiresAt - (started + 3600)) <= 30, `expiresAt ${changed.expiresAt}`);
    await pageReaches(app, "signed-in");
    assert.deepEqual(await authEvents(app, "auth:error"), []);
    assert.deepEqual(await call(app, "auth_status"), { status: 200, body: changed });
    assert.equal(tokenEntryStored(), true);
    await app.close();

    // Second run: nothing in memory, the tokens come back from the Secret Service and work.
    app = await start();
    await pageReaches(app, "signed-in");
    assert.deepEqual(await call(app, "auth_status"), { status: 200, body: changed });
    const profile = await call(app, "user_profile");
    assert.equal(profile.status, 200, JSON.stringify(profile.body));
    assert.match(profile.body.email, /@/);

    // A stray link of the scheme carrying an error answers no sign-in of ours: it changes nothing.
    const stray = "vaxel://auth/callback?error=access_denied&state=not-ours";
    assert.equal((await app.runSecondCopy([stray])).code, 0);
    await app.log.waitFor(new RegExp(`sha256=${urlDigest(stray)}$`));
    await sleep(300);
    assert.deepEqual(await authEvents(app, "auth:error"), []);
    assert.equal((await app.execute(PAGE_STATE)).view, "signed-in");

    // Signing out removes the stored entry and returns the page to the gate.
    assert.deepEqual(await call(app, "sign_out"), { status: 200, body: null });
    const [signedOut] = await eventsArrive(app, "auth:changed", 1);
    assert.equal(signedOut.signedIn, false);
    await pageReaches(app, "signed-out");
    assert.equal(tokenEntryStored(), false);
    await app.close();

    // Third run: still signed out.
    app = await start();
    await pageReaches(app, "signed-out");
    assert.equal((await call(app, "auth_status")).body.signedIn, false);
  }));

test("a callback with an altered state signs nobody in and uses up the attempt", (t) =>
  withRoad(t, "forged-first", async ({ start, browser }) => {
    const app = await start();
    await pageReaches(app, "signed-out");
    await clickSignIn(app);
    assert.equal(await browserLogs(app, browser, /^started program \(altered state\)/), "started program (altered state): exit 0");
    // The genuine callback comes second and finds no sign-in waiting.
    assert.equal(await browserLogs(app, browser, /^started program:/), "started program: exit 0");

    assert.deepEqual(await eventsArrive(app, "auth:error", 2), [
      "sign-in callback failed a security check (state mismatch)",
      "no sign-in in progress",
    ]);
    assert.deepEqual(await pageReaches(app, "signed-out"), { view: "signed-out", error: "no sign-in in progress" });
    assert.deepEqual(await authEvents(app, "auth:changed"), []);
    assert.equal((await call(app, "auth_status")).body.signedIn, false);
    assert.equal(tokenEntryStored(), false);
  }));

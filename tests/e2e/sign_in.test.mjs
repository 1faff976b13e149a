// The whole sign-in road through the real program: the gate's button opens the
// default browser (a fake one that asks the local stand-in identity provider
// and hands its callback to the program as a second copy), the page turns
// signed in, the tokens outlive a restart in the session's Secret Service, and
// signing out removes them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { binary, startApp, urlDigest } from "./lib/app.mjs";
import { installFakeBrowser } from "./lib/fake_browser.mjs";
import {
  PAGE_STATE,
  clearTokenEntry,
  clickSignIn,
  ownStandin,
  pageReaches,
  testCa as ca,
  tokenEntryStored,
} from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

    // Any web page can open links of the scheme: while no sign-in is under way
    // they answer nothing of ours and change nothing.
    for (const stray of [
      "vaxel://auth/callback?error=access_denied&state=not-ours",
      "vaxel://auth/x",
      "vaxel://auth/callback?code=forged&state=forged",
    ]) {
      assert.equal((await app.runSecondCopy([stray])).code, 0);
      await app.log.waitFor(new RegExp(`sha256=${urlDigest(stray)}$`));
    }
    await sleep(300);
    assert.equal(app.log.matching(/^sign-in: callback ignored, no sign-in in progress$/).length, 3);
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
    // The genuine callback comes second, finds no sign-in waiting and is dropped.
    assert.equal(await browserLogs(app, browser, /^started program:/), "started program: exit 0");
    await app.log.waitFor(/^sign-in: callback ignored, no sign-in in progress$/);

    assert.deepEqual(await eventsArrive(app, "auth:error", 1), ["sign-in callback failed a security check (state mismatch)"]);
    assert.deepEqual(await pageReaches(app, "signed-out"), {
      view: "signed-out",
      error: "sign-in callback failed a security check (state mismatch)",
    });
    assert.deepEqual(await authEvents(app, "auth:changed"), []);
    assert.equal((await call(app, "auth_status")).body.signedIn, false);
    assert.equal(tokenEntryStored(), false);
  }));

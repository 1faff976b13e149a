// The payment provider's card form lives in frames inside the page: a frame
// from an admitted host loads, while the window's own document never leaves
// the page's origin (a web address, about:blank or about:srcdoc).
import assert from "node:assert/strict";
import { test } from "node:test";

import { withApp } from "./lib/app.mjs";
import { ownStandin } from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Test builds name the stand-in as the provider's frame host.
const FRAME_URL = "https://127.0.0.1:48443/hooks/frame";

test("a frame from the provider's host loads; the window's own navigations away are refused", async (t) => {
  const standin = await ownStandin(t);
  if (!standin) return;
  try {
    await withApp(async (app) => {
      const message = await app.execute(`
        return new Promise((resolve) => {
          const timer = setTimeout(() => resolve(null), 10000);
          window.addEventListener("message", (event) => {
            if (event.data && event.data.frame === "loaded") {
              clearTimeout(timer);
              resolve({ origin: event.origin, href: event.data.href });
            }
          });
          const frame = document.createElement("iframe");
          frame.name = "provider-card";
          frame.src = arguments[0];
          document.body.appendChild(frame);
        });`, [FRAME_URL]);
      assert.deepEqual(message, { origin: "https://127.0.0.1:48443", href: FRAME_URL });

      const home = await app.execute("window.__stayed = true; return location.href");
      const loads = app.log.matching(/^page: loaded$/).length;
      for (const target of [FRAME_URL, "about:blank", "about:srcdoc"]) {
        await app.execute("setTimeout(() => { location.href = arguments[0]; }, 0); return true;", [target]);
        await sleep(1500);
        const where = await app.execute("return { href: location.href, stayed: window.__stayed === true }");
        assert.deepEqual(where, { href: home, stayed: true }, target);
      }
      assert.equal(app.log.matching(/^page: loaded$/).length, loads, "a refused load reports no page load");
    });
  } finally {
    await standin.stop();
  }
});

test("a frame of another origin cannot use the program's command channel", async (t) => {
  const standin = await ownStandin(t);
  if (!standin) return;
  try {
    await withApp(async (app) => {
      // Signing out tells the page, so a sign_out that ran would be seen here.
      await app.execute(`
        window.__changes = 0;
        const deliver = window.__VAXEL_IPC__.deliver;
        window.__VAXEL_IPC__.deliver = (m) => {
          if (m && m.event === "auth:changed") window.__changes += 1;
          return deliver(m);
        };
        return true;`);
      const outcome = await app.execute(`
        return new Promise((resolve) => {
          const timer = setTimeout(() => resolve(null), 10000);
          window.addEventListener("message", (event) => {
            if (event.data && event.data.frame === "called") {
              clearTimeout(timer);
              resolve(event.data.outcome);
            }
          });
          const frame = document.createElement("iframe");
          frame.name = "provider-card";
          frame.src = arguments[0];
          document.body.appendChild(frame);
        });`, ["https://127.0.0.1:48443/hooks/frame-calls"]);
      assert.equal(outcome, "refused");
      await sleep(500);
      assert.equal(await app.execute("return window.__changes"), 0, "the framed call ran");

      // The page's own call of the same command does run.
      assert.equal((await app.invoke("sign_out")).status, 200);
      await app.waitFor("return window.__changes === 1");
    });
  } finally {
    await standin.stop();
  }
});

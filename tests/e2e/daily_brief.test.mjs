// The daily brief as a user west of UTC reads it: stories under day headings
// that name the calendar day the service dated them, a desk of its own, a story
// reported read once per visit, and a relative link that leaves the page alone.
import assert from "node:assert/strict";
import { test } from "node:test";

import { clickButton, withSignedInApp } from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Keeps, in the page, the arguments of every briefs_mark_read call the page makes.
const RECORD_READS = `
  if (!window.__briefReads) {
    window.__briefReads = [];
    const original = window.fetch;
    window.fetch = (url, init) => {
      if (String(url) === "ipc://localhost/briefs_mark_read") window.__briefReads.push(JSON.parse(init.body));
      return original(url, init);
    };
  }
  return true;`;

const headings = (app) => app.execute(`return [...document.querySelectorAll("main .brief-day-head")].map((h) => h.textContent)`);
const reads = (app) => app.execute("return window.__briefReads.map((r) => r.title)");

test("the brief groups stories by their calendar day, a desk filters them, and reads are reported once a visit", (t) =>
  withSignedInApp(
    t,
    async ({ app }) => {
      await app.execute(RECORD_READS);
      assert.equal(await app.execute("return Intl.DateTimeFormat().resolvedOptions().timeZone"), "America/Los_Angeles");
      assert.ok(await clickButton(app, "All Stories"));
      await app.waitFor(`return document.querySelectorAll("main .brief-card").length > 0`);

      // The first story is dated by a day; its heading is that day in the user's zone, not the evening before.
      const feed = JSON.parse((await app.invoke("briefs_list", { limit: 50 })).body).items;
      assert.match(feed[0].date, /^\d{4}-\d{2}-\d{2}$/);
      const expected = await app.execute(
        `const [y, m, d] = arguments[0].split("-").map(Number);
         return new Date(y, m - 1, d).toLocaleDateString(undefined, { weekday: "long", month: "long", day: "numeric", year: "numeric" });`,
        [feed[0].date],
      );
      assert.equal((await headings(app))[0], expected);
      assert.ok((await headings(app)).includes("Earlier"), "an undated story stands under Earlier");

      // A desk: its label as heading and only its stories.
      assert.ok(await clickButton(app, "Logistics"));
      await app.waitFor(`return document.querySelector("main h1")?.textContent === "Logistics"`);
      const desks = await app.execute(`return [...document.querySelectorAll("main .brief-cat")].map((c) => c.textContent)`);
      assert.ok(desks.length >= 2 && desks.every((d) => d === "Logistics"), JSON.stringify(desks));

      // Expanding reports the story read once; collapsing and expanding again sends nothing.
      const title = "Port congestion eases as container volumes normalise";
      const toggle = () =>
        app.execute(
          `[...document.querySelectorAll("main .brief-card button[aria-expanded]")].find((b) => b.textContent.includes(arguments[0])).click(); return true;`,
          [title],
        );
      await toggle();
      await app.waitFor(`return !!document.querySelector("main .brief-body a")`);
      await toggle();
      await toggle();
      await sleep(300);
      assert.deepEqual(await reads(app), [title]);

      // A relative link in the story opens nothing and keeps the page.
      await app.execute(`[...document.querySelectorAll("main .brief-body a")].find((a) => a.getAttribute("href") === "/briefs/ports").click(); return true;`);
      await sleep(1000);
      assert.equal(app.log.matching(/^page: loaded$/).length, 1);
      assert.equal(await app.execute(`return document.querySelector("main h1")?.textContent`), "Logistics");

      // Home and back is a new visit: the first expansion reports the story again.
      assert.ok(await clickButton(app, "Home"));
      await app.waitFor(`return !document.querySelector("main .brief-card")`);
      assert.ok(await clickButton(app, "Logistics"));
      await app.waitFor(`return document.querySelectorAll("main .brief-card").length > 0`);
      await toggle();
      await app.waitFor(`return window.__briefReads.length === 2`);
      assert.deepEqual(await reads(app), [title, title]);
    },
    { env: { TZ: "America/Los_Angeles" } },
  ));

// The daily brief as a user west of UTC reads it: stories under day headings
// that name the calendar day the service dated them, a desk of its own, a story
// reported read once per visit, and a relative link that leaves the page alone.
import assert from "node:assert/strict";
import { test } from "node:test";

import { commandCalls, countCommandCalls } from "./lib/command_calls.mjs";
import { clickButton, withSignedInApp } from "./lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const headings = (app) => app.execute(`return [...document.querySelectorAll("main .brief-day-head")].map((h) => h.textContent)`);
const reads = async (app) => (await commandCalls(app, "briefs_mark_read")).args.map((a) => a.title);

test("the brief groups stories by their calendar day, a desk filters them, and reads are reported once a visit", (t) =>
  withSignedInApp(
    t,
    async ({ app, browser }) => {
      await countCommandCalls(app);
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
      const opened = () => browser.lines().filter((l) => l.startsWith("opened "));
      const openedBefore = opened();
      await app.execute(`[...document.querySelectorAll("main .brief-body a")].find((a) => a.getAttribute("href") === "/briefs/ports").click(); return true;`);
      await sleep(1000);
      assert.equal(app.log.matching(/^page: loaded$/).length, 1);
      assert.equal(await app.execute(`return document.querySelector("main h1")?.textContent`), "Logistics");
      assert.deepEqual(opened(), openedBefore, "the link was opened in the browser");
      assert.deepEqual((await commandCalls(app, "open_external")).args, [], "the page asked to open an address");

      // Home and back is a new visit: the first expansion reports the story again.
      assert.ok(await clickButton(app, "Home"));
      await app.waitFor(`return !document.querySelector("main .brief-card")`);
      assert.ok(await clickButton(app, "Logistics"));
      await app.waitFor(`return document.querySelectorAll("main .brief-card").length > 0`);
      await toggle();
      await app.waitFor(`return window.__commandCalls.briefs_mark_read.asked === 2`);
      assert.deepEqual(await reads(app), [title, title]);
    },
    { env: { TZ: "America/Los_Angeles" } },
  ));

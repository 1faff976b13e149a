// Long content and the smallest window, in the real window against the
// stand-in: a project with a long name, a long note in several scripts, a chat
// message with a word longer than its pane, and a project's panels at
// 960×600. Boxes are measured in the page: everything stays inside the window
// or its column and nothing scrolls sideways. Each screen is also audited for
// accessibility faults.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { test } from "node:test";

import { auditFaults, outside, resizeWindow, sideScrollers } from "./lib/layout.mjs";
import { clickButton, withSignedInApp } from "./lib/session.mjs";

const LONG_NAME = "Nordvik Havbruk og Fiskeriforvaltning Offshore Logistics Holding — Northern Atlantic Operations Division";
const LONG_WORD = "x".repeat(600);
const ARABIC = "تقرير الإيرادات السنوية للشركة ارتفع بنسبة تسعة في المئة";
const LONG_NOTE = [`${ARABIC}\n`, LONG_WORD, ...Array.from({ length: 120 }, (_, i) => `Line ${i} of a long note about margins.`)].join("\n");

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  await new Promise((r) => setTimeout(r, 500)); // let the window paint what the page shows
  const png = await app.command("GET", "/screenshot");
  writeFileSync(`${process.env.VAXEL_E2E_SHOTS}/${name}.png`, Buffer.from(png, "base64"));
}

const openFromRail = (app, name) =>
  app.waitFor(
    `const row = document.querySelector('nav[aria-label="Primary"] [title=' + ${JSON.stringify(JSON.stringify(name))} + ']');
     if (!row) return false;
     row.click();
     return true;`,
    15000,
  );

// Types a message into a text box as React hears it.
const typeInto = (app, selector, text) =>
  app.execute(
    `const area = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, arguments[1]);
     area.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    [selector, text],
  );

const goHome = (app) => clickButton(app, "Home", 'nav[aria-label="Primary"]');

// Sends keys, as the keyboard does, to the element a selector names, or to the focused one.
async function press(app, keys, selector = null) {
  const found = selector
    ? await app.command("POST", "/element", { using: "css selector", value: selector })
    : await app.command("GET", "/element/active");
  await app.command("POST", `/element/${Object.values(found)[0]}/value`, { text: keys });
}
const ENTER = "\uE007";
const ESCAPE = "\uE00C";

// Waits until focus rests on an element matching the selector; fails naming where it is.
async function focusReaches(app, selector, what) {
  const at = () => app.execute(`const e = document.activeElement; return e.matches(arguments[0]) ? "" : e.outerHTML.slice(0, 120);`, [selector]);
  for (let i = 0; i < 40 && (await at()) !== ""; i++) await new Promise((r) => setTimeout(r, 50));
  assert.equal(await at(), "", `${what}: focus is not on ${selector}`);
}

// Where a dialog sits, at its own size and at an odd width and height: the
// boxes that fall between pixels (whose text is drawn blurred) or off the
// window's centre by more than a pixel.
const dialogPlaces = (app) =>
  app.execute(`
    const box = document.querySelector("[role=dialog], [role=alertdialog]");
    const { width, height } = box.getBoundingClientRect();
    const place = () => { const r = box.getBoundingClientRect(); return { left: r.left, top: r.top, dx: r.left + r.width / 2 - innerWidth / 2, dy: r.top + r.height / 2 - innerHeight / 2 }; };
    const places = [place()];
    Object.assign(box.style, { width: ((Math.floor(width) - 1) | 1) + "px", height: ((Math.floor(height) - 1) | 1) + "px" });
    places.push(place());
    Object.assign(box.style, { width: "", height: "" });
    return places.filter((p) => !Number.isInteger(p.left) || !Number.isInteger(p.top) || Math.abs(p.dx) > 1 || Math.abs(p.dy) > 1);`);

async function noFaults(app, screen) {
  assert.deepEqual(await auditFaults(app), [], `accessibility faults on ${screen}`);
}

test("long names, notes and words stay inside the window and their rows, at 1280×800 and 960×600", (t) =>
  withSignedInApp(t, async ({ app }) => {
    const created = JSON.parse((await app.invoke("projects_create", { name: LONG_NAME, kind: "company" })).body);
    const uuid = created.uuid ?? created.project?.uuid;
    assert.ok(uuid, JSON.stringify(created));
    const note = await app.invoke("note_create", { projectUuid: uuid, body: LONG_NOTE, source: "chat", sourceLabel: LONG_NAME });
    assert.equal(note.status, 200, note.body);
    await app.execute("location.reload(); return true;");
    await app.waitFor(`return !!document.querySelector("main.content")`, 15000);

    for (const [width, height] of [[1280, 800], [960, 600]]) {
      const size = `${width}×${height}`;
      await resizeWindow(app, width, height);

      // The note on Home: one control for the row, its actions beside it; its dialog inside the window.
      await goHome(app);
      const row = `[data-slot=note-row]:has([title="${LONG_NAME}"])`;
      await app.waitFor(`return !!document.querySelector(${JSON.stringify(row)})`, 15000);
      assert.deepEqual(await outside(app, `${row} button`, "main.content"), [], size);
      assert.equal(await app.execute(`return document.querySelector(arguments[0])`, [`${row} button button, ${row} [role=button]`]), null);
      await app.click(`${row} [data-slot=row-title]`);
      await app.waitFor(`return !!document.querySelector("[role=dialog]")`);
      const dialog = await app.execute(`
        const box = document.querySelector("[role=dialog]");
        const body = box.querySelector(".whitespace-pre-wrap").parentElement;
        return { height: box.getBoundingClientRect().height, scrolls: body.scrollHeight > body.clientHeight + 1,
                 wide: box.scrollWidth > box.clientWidth + 1 };`);
      assert.ok(dialog.height <= height - 32, `${size}: the dialog is ${dialog.height} px tall`);
      assert.ok(dialog.scrolls, `${size}: the note's body does not scroll`);
      assert.ok(!dialog.wide, `${size}: the note's long word runs past the dialog`);
      assert.deepEqual(await outside(app, "[role=dialog] :is(h2, button)"), [], `${size}: title or buttons off-screen`);
      await screenshot(app, `note-dialog-${width}`);
      await noFaults(app, `Home with a note open at ${size}`);
      await app.click("[role=dialog] [data-slot=dialog-close]");
      await app.waitFor(`return !document.querySelector("[role=dialog]")`);
      assert.deepEqual(await sideScrollers(app), [], `${size}: Home scrolls sideways`);
      await noFaults(app, `Home at ${size}`);

      // From the keyboard: Enter opens the note, Escape closes it and focus is back on its row.
      if (width === 1280) {
        await press(app, ENTER, `${row} [data-slot=row-title]`);
        await app.waitFor(`return !!document.querySelector("[role=dialog]")`);
        await press(app, ESCAPE);
        await app.waitFor(`return !document.querySelector("[role=dialog]")`);
        await focusReaches(app, `${row} [data-slot=row-title]`, "the note closed with Escape");
      }

      // The workspace's crumb: the project's name shortens, "Projects" keeps its word.
      await openFromRail(app, LONG_NAME);
      await app.waitFor(`return !!document.querySelector("[data-slot=project-chat] textarea")`, 15000);
      const crumbs = await app.execute(`
        const [projects, current] = document.querySelectorAll('nav[aria-label="Breadcrumb"] :is(button, span:not(.text-muted-foreground))');
        return { projects: projects.textContent, whole: projects.scrollWidth <= projects.clientWidth,
                 cut: current.scrollWidth > current.clientWidth, title: current.title };`);
      assert.deepEqual(crumbs, { projects: "Projects", whole: true, cut: true, title: LONG_NAME }, size);

      // A chat message with a word wider than its pane wraps inside the pane.
      if (width === 1280) {
        await typeInto(app, "[data-slot=project-chat] textarea", `${ARABIC} ${LONG_WORD}`);
        await app.click('[data-slot=project-chat] button[aria-label="Send"]');
        await app.waitFor(
          `return [...document.querySelectorAll("[data-slot=project-chat] .whitespace-pre-wrap")].some((b) => b.textContent.endsWith("${LONG_WORD}"))`,
          15000,
        );
      }
      assert.deepEqual(await outside(app, "[data-slot=project-chat] :is(.whitespace-pre-wrap, .md)", "[data-slot=project-chat]", { across: true }), [], size);
      assert.deepEqual(await sideScrollers(app), [], `${size}: the workspace scrolls sideways`);
      await screenshot(app, `workspace-${width}`);

      // The projects list: the name shortens before the ticker and the remove button.
      await clickButton(app, "Projects", 'nav[aria-label="Breadcrumb"]');
      const listRow = `[data-project-uuid="${uuid}"]`;
      await app.waitFor(`return !!document.querySelector('${listRow}')`, 15000);
      const listed = await app.execute(`
        const row = document.querySelector('${listRow}');
        const name = row.querySelector("[data-slot=project-open] span");
        const side = row.lastElementChild.getBoundingClientRect();
        return { clear: name.getBoundingClientRect().right <= side.left, cut: name.scrollWidth > name.clientWidth, title: name.title };`);
      assert.deepEqual(listed, { clear: true, cut: true, title: LONG_NAME }, size);
      assert.deepEqual(await sideScrollers(app), [], `${size}: the projects list scrolls sideways`);
      await screenshot(app, `projects-${width}`);
    }
  }));

test("at 960×600 every row of a project's right-hand panels fits its column with its actions in view", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await resizeWindow(app, 960, 600);
    await openFromRail(app, "Halvorsen Marine");
    for (const panel of ["research-panel", "uploads-panel", "documents-panel"]) {
      const scope = `[data-slot=${panel}]`;
      await app.waitFor(`return document.querySelectorAll("${scope} li").length > 0`, 20000);
      assert.deepEqual(await outside(app, `${scope} li`, scope, { across: true }), [], `${panel}: rows leave the column`);
      assert.deepEqual(await outside(app, `${scope} li button`, scope, { across: true }), [], `${panel}: actions out of view`);
    }
    assert.deepEqual(await sideScrollers(app), [], "the workspace scrolls sideways");
    await screenshot(app, "panels-960");
    await noFaults(app, "a project's workspace");

    // The catalogue's cards: no control inside another; Escape gives focus back to "Add".
    const add = '[data-slot=research-panel] header button:last-child';
    await press(app, ENTER, add);
    await app.waitFor(`return document.querySelectorAll('[data-slot="product-card"]').length > 0`, 15000);
    await noFaults(app, "Add research");
    assert.deepEqual(await dialogPlaces(app), [], "Add research sits between pixels");
    await press(app, ESCAPE);
    await app.waitFor(`return !document.querySelector("[role=dialog]")`);
    await focusReaches(app, add, "Add research closed with Escape");

    // The account menu from the keyboard: into the menu, down a row, and back to the card.
    await press(app, ENTER, "button.user-card");
    await focusReaches(app, '[role=menu] [role=menuitem]:first-child', "the account menu opened with Enter");
    await press(app, "\uE015");
    await focusReaches(app, '[role=menu] [role=menuitem]:nth-child(2)', "the account menu after Down");
    await press(app, ESCAPE);
    await focusReaches(app, "button.user-card", "the account menu closed with Escape");

    // A document's briefing wraps the user's word wider than its pane.
    await app.execute(
      `[...document.querySelectorAll("[data-slot=documents-panel] [data-slot=row-title]")].find((b) => b.textContent.startsWith("Board briefing")).click();
       return true;`,
    );
    await app.waitFor(`return !!document.querySelector("[data-slot=document-briefing] textarea")`, 15000);
    await typeInto(app, "[data-slot=document-briefing] textarea", LONG_WORD);
    await app.click('[data-slot=document-briefing] button[aria-label="Send"]');
    await app.waitFor(`return document.querySelector("[data-slot=document-briefing] [data-role=user]")?.textContent === "${LONG_WORD}"`, 15000);
    assert.deepEqual(await outside(app, "[data-slot=document-briefing] [data-role]", "[data-slot=document-briefing]", { across: true }), []);
    assert.deepEqual(await sideScrollers(app), [], "the briefing scrolls sideways");
  }));

test("the daily brief and the intake have no accessibility faults, and the brief's cards one border each", (t) =>
  withSignedInApp(t, async ({ app }) => {
    assert.ok(await clickButton(app, "All Stories"));
    await app.waitFor(`return document.querySelectorAll("main .brief-card").length > 0`, 15000);
    const toggle = await app.execute(`const b = getComputedStyle(document.querySelector("main .brief-summary"));
      return [b.borderTopWidth, b.paddingLeft, b.backgroundColor];`);
    assert.deepEqual(toggle, ["0px", "0px", "rgba(0, 0, 0, 0)"]);
    await noFaults(app, "the daily brief");

    await app.click('nav[aria-label="Primary"] [aria-label="Add project"]');
    await app.waitFor(`return !!document.querySelector("textarea[aria-label=Message]")`, 15000);
    await noFaults(app, "the intake");

    // The intake's own bubble wraps a word wider than the conversation.
    await typeInto(app, "textarea[aria-label=Message]", LONG_WORD);
    assert.ok(await clickButton(app, "Send"));
    await app.waitFor(`return !!document.querySelector("[data-entry=user]")`, 15000);
    assert.deepEqual(await outside(app, "[data-entry=user] > div", "[data-slot=message-scroller]"), []);
    assert.deepEqual(await sideScrollers(app), [], "the intake scrolls sideways");
  }));

// Opens an item of the account menu by the start of its text.
const openMenuItem = async (app, text) => {
  await app.execute(`document.querySelector("button.user-card").click(); return true;`);
  await app.waitFor(
    `const item = [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.startsWith(arguments[0]));
     if (!item) return false;
     item.click();
     return true;`.replace("arguments[0]", JSON.stringify(text)),
  );
};

// Elements inside the content area that scroll on their own.
const INNER_SCROLLERS = `return [...document.querySelectorAll("main.content *")]
  .filter((el) => ["auto", "scroll"].includes(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight + 1)
  .map((el) => el.className);`;

test("billing scrolls with the content area, Settings centres its heading, and an unloaded favicon leaves a link icon", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await resizeWindow(app, 960, 600);
    await openMenuItem(app, "Billing");
    await app.waitFor(`return document.querySelector("main.content").textContent.includes("Payment method")`, 15000);
    await app.waitFor(`const c = document.querySelector("main.content"); return c.scrollHeight > c.clientHeight`, 15000);
    assert.deepEqual(await app.execute(INNER_SCROLLERS), []);
    assert.deepEqual(await sideScrollers(app), [], "billing scrolls sideways");
    // A row brought into view scrolls the content area alone: the frame and the window stay put.
    const moved = await app.execute(`
      document.querySelector('table[aria-label="Billing activity"] tbody tr:last-child').scrollIntoView();
      const frame = [];
      for (let e = document.querySelector("main.content").parentElement; e; e = e.parentElement) if (e.scrollTop !== 0) frame.push(e.tagName);
      const page = document.scrollingElement;
      return { frame, page: page.scrollHeight - page.clientHeight, content: document.querySelector("main.content").scrollTop > 0 };`);
    assert.deepEqual(moved, { frame: [], page: 0, content: true });
    await screenshot(app, "billing-960");

    await resizeWindow(app, 1280, 800);
    await openMenuItem(app, "Settings");
    await app.waitFor(`return document.querySelector("main.content > h1")?.textContent === "Settings"`);
    const edges = await app.execute(`return [...document.querySelectorAll("main.content > :is(h1, .panel)")].map((e) => e.getBoundingClientRect().left)`);
    assert.ok(edges.length > 1 && edges.every((left) => left === edges[0]), JSON.stringify(edges));

    await openFromRail(app, "Halvorsen Marine");
    await app.waitFor(`return !!document.querySelector('button[title="Monitors"]')`, 15000);
    await app.click('button[title="Monitors"]');
    await app.waitFor(`return !!document.querySelector("img[data-failed]")`, 15000);
    const shown = await app.execute(`const img = document.querySelector("img[data-failed]");
      return { content: getComputedStyle(img).content, width: img.getBoundingClientRect().width };`);
    assert.match(shown.content, /data:image\/svg\+xml/);
    assert.equal(shown.width, 14);
    await screenshot(app, "monitors");
  }));

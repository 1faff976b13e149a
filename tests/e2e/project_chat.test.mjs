// The project chat in the real window against the stand-in: a question whose
// answer streams in with its sources and a recommended product, a cited page
// that reaches the browser, and a question left running while the user moves
// to another project, which must not leak into that project's chat.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { test } from "node:test";

import { clickButton, withSignedInApp } from "./lib/session.mjs";

const CHAT = "[data-slot=project-chat]";

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  const png = await app.command("GET", "/screenshot");
  writeFileSync(`${process.env.VAXEL_E2E_SHOTS}/${name}.png`, Buffer.from(png, "base64"));
}

const openProject = (app, name) =>
  app.execute(
    `const row = document.querySelector('nav[aria-label="Primary"] [title="' + arguments[0] + '"]');
     if (!row) return false;
     row.click();
     return true;`,
    [name],
  );

async function openChatOf(app, name) {
  await app.waitFor(`return !!document.querySelector('[title="${name}"]')`, 15000);
  assert.ok(await openProject(app, name));
  await app.waitFor(`return document.querySelector("${CHAT} textarea")?.placeholder === "Ask about ${name}…"`, 15000);
}

// Keeps every text the chat showed, so short-lived lines can be checked afterwards.
const RECORD_CHAT = `
  window.__chatSeen = { texts: new Set(), pendingLengths: new Set() };
  new MutationObserver(() => {
    const pending = document.querySelector("${CHAT} [data-pending-answer]");
    if (!pending) return;
    window.__chatSeen.texts.add(pending.textContent.trim());
    if (pending.querySelector(".typing-dots")) window.__chatSeen.pendingLengths.add(pending.textContent.length);
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  return true;`;

// Types a question and presses Send once the chat has taken the text (a busy
// chat keeps Send disabled); true once it was pressed.
async function ask(app, text) {
  await app.execute(
    `const area = document.querySelector("${CHAT} textarea");
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, arguments[0]);
     area.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    [text],
  );
  return app.waitFor(
    `const area = document.querySelector("${CHAT} textarea");
     const send = document.querySelector('${CHAT} button[aria-label="Send"]');
     if (area.value !== ${JSON.stringify(text)} || send.disabled) return false;
     send.click();
     return true;`,
    10000,
  );
}

const inputDisabled = (app) => app.execute(`return document.querySelector("${CHAT} textarea").disabled`);

test("an answer streams in with its sources and a recommended product; a cited page opens in the browser", (t) =>
  withSignedInApp(t, async ({ app, browser }) => {
    await openChatOf(app, "Halvorsen Marine");
    await app.execute(RECORD_CHAT);
    assert.ok(await ask(app, "How did revenue develop?"));

    const last_answer = `[...document.querySelectorAll("${CHAT} [data-slot=message-scroller-item]")].at(-1)`;
    await app.waitFor(
      `return !document.querySelector("${CHAT} .typing-dots") && !document.querySelector("${CHAT} textarea").disabled &&
              ${last_answer}.innerText.includes("Here is what the project's sources say")`,
      20000,
    );
    const seen = await app.execute(
      `return { texts: [...window.__chatSeen.texts], lengths: window.__chatSeen.pendingLengths.size }`,
    );
    assert.ok(seen.texts.includes("Found 3 passages — writing it up…"), JSON.stringify(seen.texts));
    assert.ok(seen.lengths > 3, `the answer grew on screen in ${seen.lengths} steps`);

    const shown = await app.execute(`
      const item = ${last_answer};
      return {
        chips: [...item.querySelectorAll("[data-slot=source-chip]")].map((c) => c.title),
        product: item.querySelector("[data-slot=recommended-products]")?.innerText ?? "",
        cited: [...item.querySelectorAll("a[data-citation]")].map((a) => a.href),
      };`);
    assert.deepEqual(shown.chips, ["1 passage from Annual report 2023", "1 passage from Company registry extract"]);
    assert.match(shown.product, /Company deep dive[\s\S]*View report/);
    assert.equal(shown.cited.length, 2);

    await screenshot(app, "chat-answer");

    // A citation in the answer goes to the system browser; the page stays.
    await app.execute(`${last_answer}.querySelector("a[data-citation]").click(); return true;`);
    await browser.waitFor(/^opened https:\/\/[^ ]+\/pages\/annual-report-2023 /);
    assert.equal(app.log.matching(/^page: loaded$/).length, 1);
  }));

test("a question left running does not reach another project's chat", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await openChatOf(app, "Halvorsen Marine");
    assert.ok(await ask(app, "[[stall]] What about the order book?"));
    await app.waitFor(`return !!document.querySelector("${CHAT} .typing-dots")`, 10000);

    await openChatOf(app, "European cold-chain market");
    await app.execute(RECORD_CHAT);
    await app.waitFor(`return document.querySelector("${CHAT}").innerText.includes("How can I help with European cold-chain market?")`);
    assert.equal(await inputDisabled(app), true, "busy while the other question runs");

    await app.waitFor(`return !document.querySelector("${CHAT} textarea").disabled`, 30000);
    assert.deepEqual(await app.execute(`return [...window.__chatSeen.texts]`), [], "no answer appeared here");
    const shown = await app.execute(`return document.querySelector("${CHAT}").textContent`);
    assert.ok(!/Here is what|the answer ended|failed/.test(shown), shown);
    assert.equal(await app.execute(`return document.querySelectorAll("${CHAT} [data-slot=message-scroller-item]").length`), 0);

    assert.ok(await clickButton(app, "Run research"));
    await app.waitFor(`return !!document.querySelector("[role=alertdialog]")`);
    assert.ok(await clickButton(app, "Start research"));
    await app.waitFor(`return document.querySelector("${CHAT}").innerText.includes("Research is running")`, 15000);
    await screenshot(app, "chat-research-running");
    assert.equal(await app.execute(`return !!document.querySelector("[role=alertdialog]")`), false);
  }));

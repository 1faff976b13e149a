// Documents written from a project, in the real window against the stand-in:
// a new document briefed until it can be written, its sections filling in
// while it is written, and a written document saved as a PDF where the
// (scripted) save dialog says.
import assert from "node:assert/strict";
import { appendFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { clickButton, withSignedInApp } from "./lib/session.mjs";

const HALVORSEN = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until the scripted dialog has been asked `count` times.
async function waitForLog(script, count, ms = 20000) {
  const deadline = Date.now() + ms;
  while (!existsSync(script + ".log") || readFileSync(script + ".log", "utf8").trim().split("\n").length < count) {
    if (Date.now() > deadline) throw new Error(`the save dialog was not asked ${count} times`);
    await sleep(50);
  }
}

const clickLabel = (app, scope, label) =>
  app.execute(
    `const [scope, label] = arguments;
     const el = document.querySelector(scope)?.querySelector('[aria-label="' + label + '"]');
     if (!el || el.disabled) return false;
     el.click();
     return true;`,
    [scope, label],
  );

// What the system clipboard holds, pasted with Ctrl+V into a text box of the
// page: the page itself may not read the clipboard.
async function pasteClipboard(app) {
  await app.execute(
    `const box = document.createElement("textarea");
     box.id = "paste-target";
     box.style.cssText = "position:fixed;top:0;left:0;z-index:9999;width:200px;height:40px";
     document.body.append(box);
     return true;`,
  );
  const found = await app.command("POST", "/element", { using: "css selector", value: "#paste-target" });
  const id = Object.values(found)[0];
  await app.command("POST", `/element/${id}/click`, {});
  await app.command("POST", `/element/${id}/value`, { text: "\uE009v\uE000" });
  const pasted = await app.waitFor(`return document.querySelector("#paste-target").value`);
  await app.execute(`document.querySelector("#paste-target").remove(); return true;`);
  return pasted;
}

async function openHalvorsen(app) {
  await app.waitFor(`return [...document.querySelectorAll("button, a")].some((e) => e.textContent.includes("Halvorsen Marine"))`);
  await app.execute(
    `[...document.querySelectorAll("button, a")].find((e) => e.textContent.includes("Halvorsen Marine")).click(); return true;`,
  );
  await app.waitFor(`return !!document.querySelector("[data-slot=documents-panel] [data-cuid]")`, 20000);
}

const rowLine = (app, cuid) =>
  app.execute(`return document.querySelector('[data-cuid="' + arguments[0] + '"] [data-slot=row-state]')?.textContent ?? null`, [cuid]);

async function send(app, text) {
  await app.execute(
    `const box = document.querySelector('textarea[placeholder="What does this document need to do?"]');
     const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
     set.call(box, arguments[0]);
     box.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    [text],
  );
  assert.ok(await clickLabel(app, "[data-slot=document-briefing]", "Send"));
  await app.waitFor(`return ![...document.querySelectorAll("[data-slot=document-briefing] p")].some((p) => p.textContent.trim() === "Thinking")`, 20000);
}

test("a new credit brief is briefed, then written section by section before its row reads Written", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await openHalvorsen(app);
    assert.ok(await clickButton(app, "New", "[data-slot=documents-panel]"));
    await app.waitFor(`return [...document.querySelectorAll("[role=option]")].some((o) => o.textContent.startsWith("Credit brief"))`);
    await app.execute(`[...document.querySelectorAll("[role=option]")].find((o) => o.textContent.startsWith("Credit brief")).click(); return true;`);
    assert.ok(await clickButton(app, "Create", "[role=dialog]"));
    await app.waitFor(`return !!document.querySelector("[data-slot=document-briefing]")`);
    const cuid = await app.execute(`return document.querySelector("[data-slot=documents-panel] li[aria-current=true]")?.dataset.cuid ?? null`);
    assert.ok(cuid, "the new document is the open row");

    await send(app, "For the lenders: can Halvorsen service its debt?");
    await send(app, "Cover 2021 to 2024, with a downside case.");
    await app.waitFor(`return document.querySelector("[data-slot=ready-to-write]")?.textContent.startsWith("Ready to write — 4 sections.")`);
    assert.ok(await clickButton(app, "Write it", "[data-slot=ready-to-write]"));

    // Text shows in a section while the row still does not read "Written".
    const seen = await app.waitFor(
      `const text = document.querySelector("[data-slot=written-document] [data-section] .md")?.textContent ?? "";
       const line = document.querySelector('[data-cuid="${cuid}"] [data-slot=row-state]')?.textContent ?? "";
       return text.length > 0 ? { text, line } : null;`,
      20000,
    );
    assert.doesNotMatch(seen.line, /^Written/);
    await app.waitFor(`return (document.querySelector('[data-cuid="${cuid}"] [data-slot=row-state]')?.textContent ?? "").startsWith("Written")`, 30000);
    const sections = await app.execute(
      `return [...document.querySelectorAll("[data-slot=written-document] [data-section]")].map((s) => s.textContent.includes("Waiting"))`,
    );
    assert.deepEqual(sections, [false, false, false, false]);
  }));

test("Download PDF saves where the dialog says; a missing folder shows the write error; a cancel shows nothing", (t) => {
  const dir = mkdtempSync(join(tmpdir(), "vaxel-documents-"));
  const script = join(dir, "answers.jsonl");
  writeFileSync(script, "");
  const saved = join(dir, "memo.pdf");
  return withSignedInApp(
    t,
    async ({ app }) => {
      await openHalvorsen(app);
      const cuid = await app.execute(
        `return [...document.querySelectorAll("[data-slot=documents-panel] [data-cuid]")].find((r) => r.querySelector("[data-slot=row-state]").textContent.startsWith("Written ·"))?.dataset.cuid`,
      );
      assert.ok(cuid, "a written document is listed");
      const row = `[data-slot=documents-panel] [data-cuid="${cuid}"]`;
      const downloadPdf = async () => {
        await app.execute(
          `const trigger = document.querySelector(arguments[0]).querySelector('[aria-label="Download as…"]');
           trigger.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0, pointerType: "mouse" }));
           trigger.click();
           return true;`,
          [row],
        );
        await app.waitFor(`return [...document.querySelectorAll("[role=menuitem]")].some((m) => m.textContent.trim() === "Download PDF")`);
        await app.execute(`[...document.querySelectorAll("[role=menuitem]")].find((m) => m.textContent.trim() === "Download PDF").click(); return true;`);
      };
      const lines = () =>
        app.execute(`return [...document.querySelectorAll("[data-slot=documents-panel] p")].map((p) => p.textContent).filter((t) => /^(Saved to|Could not)/.test(t))`);

      // Copy, clicked as a person clicks: the text is read from the service, then lands on the clipboard.
      const title = await app.execute(`return document.querySelector(arguments[0] + " [data-slot=row-title]").textContent`, [row]);
      await app.click(`${row} [aria-label="Copy raw markdown"]`);
      await app.waitFor(
        `return [...document.querySelectorAll('[data-slot="toast"]')].some((t) => t.textContent.includes(${JSON.stringify(`${title} content saved to your clipboard.`)}))`,
        20000,
      );
      const article = JSON.parse((await app.invoke("artifact_get", { projectUuid: HALVORSEN, cuid })).body).artifact;
      assert.equal(await pasteClipboard(app), article.markdown.trim());
      assert.deepEqual(await lines(), []);

      appendFileSync(script, JSON.stringify(saved) + "\n");
      await downloadPdf();
      const tail = `Saved to ${dir.split("/").pop()}/memo.pdf`;
      await app.waitFor(`return document.querySelector("[data-slot=documents-panel] [data-slot=saved-to]")?.textContent === ${JSON.stringify(tail)}`, 20000);
      assert.equal(readFileSync(saved).subarray(0, 4).toString("latin1"), "%PDF");

      const missing = join(dir, "no-such-folder", "memo.pdf");
      appendFileSync(script, JSON.stringify(missing) + "\n");
      await downloadPdf();
      await app.waitFor(`return [...document.querySelectorAll("[data-slot=documents-panel] p")].some((p) => p.textContent.startsWith("Could not write " + ${JSON.stringify(missing)} + ": "))`, 20000);
      assert.ok(!existsSync(missing));

      appendFileSync(script, "null\n");
      await downloadPdf();
      // The row is busy until the cancelled dialog answers; then nothing is shown.
      await waitForLog(script, 3);
      await app.waitFor(`return !document.querySelector(${JSON.stringify(row)} + ' [aria-label="Download as…"]').disabled`);
      assert.deepEqual(await lines(), []);
      const asked = readFileSync(script + ".log", "utf8").trim().split("\n").map((l) => JSON.parse(l));
      assert.equal(asked.length, 3);
      assert.equal(asked[0].dialog, "save");
    },
    { env: { VAXEL_TEST_DIALOG_ANSWERS: script } },
  ).finally(() => rmSync(dir, { recursive: true, force: true }));
});

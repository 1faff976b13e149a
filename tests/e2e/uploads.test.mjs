// A project's uploads in the real program against the stand-in service:
// adding files with their progress, downloading one, and turning a passage of
// a document's summary into a note. Dialogs are answered from a script.
import assert from "node:assert/strict";
import { appendFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { test } from "node:test";

import { withSignedInApp } from "./lib/session.mjs";

// Clicks the first element under `selector` whose text or accessible name is `name`.
const press = (app, selector, name) =>
  app.waitFor(
    `const [selector, name] = ${JSON.stringify([selector, name])};
     const el = [...document.querySelectorAll(selector)].find(
       (e) => e.textContent.trim() === name || e.getAttribute("aria-label") === name);
     if (!el || el.disabled) return false;
     el.click();
     return true;`,
  );

const text_shown = (app, text, ms = 15000) =>
  app.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)})`, ms);

async function screenshot(app, name) {
  if (!process.env.VAXEL_E2E_SHOTS) return;
  const png = await app.command("GET", "/screenshot");
  writeFileSync(`${process.env.VAXEL_E2E_SHOTS}/${name}.png`, Buffer.from(png, "base64"));
}

async function open_halvorsen(app) {
  // The rail's entry carries the ticker after the name.
  await app.waitFor(`const el = [...document.querySelectorAll('nav[aria-label="Primary"] section button')]
      .find((b) => b.textContent.startsWith("Halvorsen Marine"));
    el?.click();
    return el !== undefined;`);
  await app.waitFor(`return document.querySelectorAll('[data-slot="upload-row"]').length > 0`, 20000);
}

function with_dialog_script(body) {
  const dir = mkdtempSync(join(tmpdir(), "vaxel-uploads-"));
  const script = join(dir, "answers.jsonl");
  writeFileSync(script, "");
  return body(dir, script).finally(() => rmSync(dir, { recursive: true, force: true }));
}

test("uploading a file and a missing path shows each file's progress, the failure and the new row; the row downloads", (t) =>
  with_dialog_script((dir, script) =>
    withSignedInApp(
      t,
      async ({ app }) => {
        const file = join(dir, "q3-figures.csv");
        writeFileSync(file, "quarter,revenue\nQ3,2140\n");
        const missing = join(dir, "missing.pdf");
        await open_halvorsen(app);
        // Progress lines come and go quickly: the page keeps every one it showed,
        // and every progress event it heard. A file that fails at once can have its
        // progress and its failure delivered in one script, and then its progress
        // line is never painted.
        await app.execute(`window.__lines = [];
          new MutationObserver(() => {
            for (const p of document.querySelectorAll('[data-slot="upload-progress"]'))
              if (window.__lines.at(-1) !== p.textContent) window.__lines.push(p.textContent);
          }).observe(document.body, { subtree: true, childList: true, characterData: true });
          window.__heard = [];
          const deliver = window.__VAXEL_IPC__.deliver;
          window.__VAXEL_IPC__.deliver = (message) => {
            const p = message.payload;
            if (message.event === "document:upload-progress") window.__heard.push(\`\${p.phase} \${p.name} (\${p.index + 1}/\${p.total})\`);
            deliver(message);
          };`);
        appendFileSync(script, JSON.stringify([file, missing]) + "\n");
        await press(app, '[data-slot="uploads-panel"] button', "Add");
        await text_shown(app, "missing.pdf: Could not read missing.pdf: No such file or directory");
        await app.waitFor(
          `return [...document.querySelectorAll('[data-slot="upload-row"]')].some((r) => r.textContent.includes("q3-figures.csv"))`,
        );
        const lines = await app.execute(`return window.__lines`);
        assert.ok(lines.includes("Reading q3-figures.csv (1/2)") || lines.includes("Uploading q3-figures.csv (1/2)"), lines.join(" | "));
        const heard = await app.execute(`return window.__heard`);
        assert.ok(heard.includes("reading missing.pdf (2/2)") && heard.includes("error missing.pdf (2/2)"), heard.join(" | "));
        assert.equal(await app.execute(`return document.querySelectorAll('[data-slot="upload-progress"]').length`), 0);
        await screenshot(app, "uploads-after-add");

        mkdirSync(join(dir, "saved"));
        const saved = join(dir, "saved", "figures-copy.csv");
        appendFileSync(script, JSON.stringify(saved) + "\n");
        await press(app, '[data-slot="upload-row"] button', "Download q3-figures.csv");
        await text_shown(app, `Saved to saved/${basename(saved)}`);
        const height = await app.execute(`return document.querySelector('[data-slot="saved-to"]').getBoundingClientRect().height`);
        assert.ok(height > 0, "the saved-path line takes room on screen");
        await screenshot(app, "uploads-saved");
        assert.equal(readFileSync(saved, "utf8"), "quarter,revenue\nQ3,2140\n");
      },
      { env: { VAXEL_TEST_DIALOG_ANSWERS: script } },
    ),
  ));

// The notes list's row for a note, by its body.
const note_row = (body) => `[...document.querySelectorAll('[data-slot="note-row"]')]
  .find((r) => r.querySelector("p")?.textContent === ${JSON.stringify(body)})`;

test("a sentence selected in a document's summary becomes a note, which the home page edits and deletes", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await open_halvorsen(app);
    await press(app, '[data-slot="upload-row"] button', "Halvorsen annual report 2023.pdf");
    await app.waitFor(`return document.querySelector('[data-slot="document-reader"] article p') !== null`, 15000);
    // Select the summary's opening phrase the way a drag would.
    const sentence = await app.execute(`
      const text = document.querySelector('[data-slot="document-reader"] article p').firstChild;
      const end = text.data.indexOf(",");
      const range = document.createRange();
      range.setStart(text, 0);
      range.setEnd(text, end);
      const selection = document.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      return text.data.slice(0, end);`);
    await app.waitFor(`return document.querySelector('[data-slot="note-capture-button"]') !== null`);
    await screenshot(app, "note-button");
    await app.execute(`document.querySelector('[data-slot="note-capture-button"]')
      .dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }))`);
    await text_shown(app, "From Document — Halvorsen annual report 2023.pdf. Edit it however you like before saving.");
    await press(app, '[role="dialog"] button', "Save Note");
    await app.waitFor(`return document.querySelector('[role="dialog"]') === null`);
    const listed = JSON.parse((await app.invoke("notes_list", {})).body);
    const note = listed.notes.find((n) => n.selectedText === sentence);
    assert.ok(note, JSON.stringify(listed));
    assert.equal(note.body, sentence);
    assert.equal(note.source, "document");

    await press(app, 'nav[aria-label="Primary"] button, nav[aria-label="Primary"] a', "Home");
    await app.waitFor(`return ${note_row(sentence)} !== undefined`, 15000);
    await app.execute(`${note_row(sentence)}.querySelector('[aria-label="Edit note"]').click()`);
    await app.waitFor(`return document.querySelector('[role="dialog"] textarea') !== null`);
    // Typed the way React hears it: the value set natively, then an input event.
    await app.execute(`const box = document.querySelector('[role="dialog"] textarea');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, "Revenue grew 9% — check the mix.");
      box.dispatchEvent(new Event("input", { bubbles: true }));`);
    await press(app, '[role="dialog"] button', "Save");
    await app.waitFor(`return ${note_row("Revenue grew 9% — check the mix.")} !== undefined`);
    await screenshot(app, "notes-edited");

    await app.execute(`${note_row("Revenue grew 9% — check the mix.")}.querySelector('[aria-label="Delete note"]').click()`);
    await press(app, '[role="alertdialog"] button', "Delete");
    await app.waitFor(`return ${note_row("Revenue grew 9% — check the mix.")} === undefined && !document.querySelector('[role="alertdialog"]')`);
    const after = JSON.parse((await app.invoke("notes_list", {})).body);
    assert.equal(after.notes.find((n) => n.cuid === note.cuid), undefined);
  }));

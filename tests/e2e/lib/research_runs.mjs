// Research started through the page as a user starts it: a project opened
// from the rail, a product chosen in its research panel, its run dialog.
//
//   await openProject(app, "Halvorsen Marine");
//   await chooseResearch(app, "Peer comparison");   // the run dialog is open
import assert from "node:assert/strict";

import { clickButton } from "./session.mjs";

export const PANEL = '[data-slot="research-panel"]';
export const DIALOG = '[role="dialog"]';

// Clicks a button by its text and fails the test when none turns up.
export async function clickOrFail(app, text, scope = "body", ms = 15000) {
  assert.ok(await clickButton(app, text, scope, ms), `no enabled "${text}" button under ${scope}`);
}

// The rail's entry of the project, then its research panel with its reports.
export async function openProject(app, name) {
  await app.waitFor(
    `const entry = [...document.querySelectorAll('nav[aria-label="Primary"] section button')]
       .find((b) => b.textContent.trim().startsWith(${JSON.stringify(name)}));
     entry?.click();
     return entry !== undefined;`,
    15000,
  );
  await app.waitFor(`return document.querySelector('${PANEL} [data-slot="report-row"]') !== null`, 15000);
}

// The panel's "Add", the product's card, "Continue": the product's run dialog opens.
export async function chooseResearch(app, product) {
  await clickOrFail(app, "Add", PANEL);
  await app.waitFor(
    `const card = [...document.querySelectorAll('[data-slot="product-card"]')]
       .find((c) => c.textContent.startsWith(${JSON.stringify(product)}));
     card?.click();
     return card !== undefined;`,
    15000,
  );
  await clickOrFail(app, "Continue", DIALOG);
}

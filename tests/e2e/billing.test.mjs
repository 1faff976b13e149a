// Billing through the real program against the stand-in's demo wallet: the
// billing page with its card and ledger, a receipt in the browser, a bundle
// paid with the saved card, card removal, and the overage dialog a short run opens.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withSignedInApp } from "./lib/session.mjs";

// Page helpers: buttons by their visible text (within a scope), texts anywhere in the page.
const click = (app, text, scope = "body") =>
  app.waitFor(`
    const button = [...document.querySelectorAll(${JSON.stringify(`${scope} button`)})]
      .find((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled);
    if (!button) return false;
    button.click();
    return true;`);
const shows = (app, text, ms) => app.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)})`, ms);
const ROWS = `[...document.querySelectorAll('table[aria-label="Billing activity"] tbody tr[data-entry]')]`;
const rowCount = (app, count) => app.waitFor(`return ${ROWS}.length === ${count}`);
// Radix tabs switch on a primary-button press.
const chooseTab = (app, name) =>
  app.execute(`
    const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === ${JSON.stringify(name)});
    tab.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    return true;`);

// The account menu's "Billing" item, read by opening and closing the menu.
const BILLING_ITEM = `
  const toggle = document.querySelector("button.user-card");
  toggle.click();
  const item = [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.startsWith("Billing"));
  const text = item ? item.textContent : "";
  toggle.click();
  return text;`;
const menuReads = (app, pattern, ms = 15000) =>
  app.waitFor(`return ${pattern}.test((() => {${BILLING_ITEM}})())`, ms);

async function openBilling(app) {
  await app.execute(`document.querySelector("button.user-card").click(); return true;`);
  await app.waitFor(`
    const item = [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.startsWith("Billing"));
    if (!item) return false;
    item.click();
    return true;`);
  await shows(app, "Payment method", 15000);
}

test("billing page: card, ledger pages and tabs, a receipt in the browser, a bundle on the saved card, card removal", (t) =>
  withSignedInApp(t, async ({ app, browser }) => {
    await openBilling(app);
    await shows(app, "Visa •••• 4242");
    assert.equal(await app.execute(`return document.querySelector("[data-balance]").textContent`), "111");
    await rowCount(app, 25);
    await click(app, "Load more");
    await rowCount(app, 33);

    await chooseTab(app, "Usage");
    await app.waitFor(`const rows = ${ROWS}; return rows.length > 0 && rows.every((r) => /Usage|Refund/.test(r.innerText));`);
    await chooseTab(app, "All");
    await rowCount(app, 25);

    await click(app, "Receipt");
    const opened = await browser.waitFor(/^opened https:\/\/127\.0\.0\.1:48443\/receipts\//);
    assert.match(opened, /^opened https:\/\/127\.0\.0\.1:48443\/receipts\/[A-Za-z0-9_-]+ keys=$/);

    await click(app, "Add agents");
    await shows(app, "Researcher Bundle");
    await shows(app, "Best for a specific research project");
    await app.execute(`document.querySelector('[data-plan="research"]').click(); return true;`);
    await shows(app, "Review your order");
    await click(app, "Pay $199.00");
    await app.waitFor(`return document.querySelector("[data-balance]")?.textContent === "136"`, 20000);
    await app.waitFor(`return ${ROWS}[0]?.innerText.includes("Researcher bundle")`);
    const top = await app.execute(`return ${ROWS}[0].innerText`);
    assert.match(top, /\+25/);
    assert.match(top, /\$199\.00/);
    await menuReads(app, /136 agents/);

    await click(app, "Remove", '[data-card="payment-method"]');
    await shows(app, "Remove this payment method?");
    await click(app, "Remove", '[role="alertdialog"]');
    await shows(app, "No payment method on file");
    await shows(app, "Payment method removed");
  }));

test("overage: a short run buys exactly the missing agents with the saved card; without a card it asks for one", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await menuReads(app, /111 agents/);
    await app.execute(`window.dispatchEvent(new CustomEvent("billing:overage-needed", { detail: 3 })); return true;`);
    await shows(app, "This needs 3 more agents than your wallet has left.", 15000);
    await click(app, "Buy 3 agents$9.00/agent$27.00");
    await shows(app, "Charged to your Visa •••• 4242.");
    await click(app, "Pay $27.00");
    await app.waitFor(`return !document.querySelector('[role="dialog"]')`);
    await menuReads(app, /114 agents/);

    const removed = await app.invoke("billing_card_remove", {});
    assert.equal(removed.status, 200, removed.body);
    await app.execute(`window.dispatchEvent(new Event("billing:wallet-changed")); return true;`);
    await app.execute(`window.dispatchEvent(new CustomEvent("billing:overage-needed", { detail: 1 })); return true;`);
    await shows(app, "This needs 1 more agent than your wallet has left.", 15000);
    await click(app, "Buy 1 agent$9.00/agent$9.00");
    await shows(app, "You don't have a card on file yet — you'll be asked to add one before anything is charged.");
    await click(app, "Pay $9.00");
    await shows(app, "Add a payment method", 15000);
    await shows(app, "Saved securely with Stripe. You won't be charged until you use it.");
  }));

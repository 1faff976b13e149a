// Billing through the real program against the stand-in's demo wallet: the
// billing page with its card and ledger, a receipt in the browser, a bundle
// paid with the saved card, card removal, payments that the payment provider
// confirms (or nobody does), and the overage dialog a short run opens.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installFakeProvider } from "./lib/fake_provider.mjs";
import { chooseResearch, clickOrFail, DIALOG, openProject, PANEL } from "./lib/research_runs.mjs";
import { standinRequest, withSignedInApp } from "./lib/session.mjs";

// Page helpers: buttons by their visible text or a pattern of it (within a scope), texts anywhere in the page.
const click = (app, text, scope = "body") =>
  app.waitFor(`
    const wanted = ${text instanceof RegExp ? String(text) : JSON.stringify(text)};
    const button = [...document.querySelectorAll(${JSON.stringify(`${scope} button`)})]
      .find((b) => (wanted instanceof RegExp ? wanted.test(b.textContent.trim()) : b.textContent.trim() === wanted) && !b.disabled);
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

// The wallet and the newest purchases as the service has them, read the way the page reads them.
async function service(app, command, args = {}) {
  const answer = await app.invoke(command, args);
  assert.equal(answer.status, 200, answer.body);
  return JSON.parse(answer.body);
}
const balance = async (app) => (await service(app, "billing_wallet")).balance;
const purchases = async (app) =>
  (await service(app, "billing_ledger", { filter: "purchases", limit: 100, cursor: null })).entries;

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

test("a payment is booked only when the provider confirms it: unconfirmed it stays unpaid; a verified saved card, a new card and a saved card setup are booked", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await openBilling(app);
    await shows(app, "Visa •••• 4242");
    const bought = (await purchases(app)).length;
    const FOUNDER_PAY = /^Pay \$2,?999\.00$/; // grouped as the locale groups
    const chooseBundle = async (plan) => {
      await click(app, "Add agents");
      await app.waitFor(`const card = document.querySelector('[data-plan="${plan}"]'); card?.click(); return !!card;`, 15000);
      await shows(app, "Review your order");
    };

    // Without the provider (offline, as in the demo) the card holder's verification never happens.
    await chooseBundle("founding");
    await click(app, FOUNDER_PAY);
    await shows(app, "Couldn't load Stripe. Check your connection and try again.", 20000);
    const moved = await standinRequest("POST", "/standin/clock/advance", { seconds: 120 });
    assert.equal(moved.status, 200, moved.body);
    assert.equal(await balance(app), 111);
    assert.equal((await purchases(app)).length, bought);

    // With the provider: the holder verifies, the provider tells the service, the bundle is bought once.
    const provider = await installFakeProvider(app);
    await click(app, FOUNDER_PAY);
    const [verified] = await provider.deliver(1);
    assert.equal(verified.object, "payment_intent");
    await app.waitFor(`return document.querySelector("[data-balance]")?.textContent === "611"`, 30000);
    await app.waitFor(`return ${ROWS}[0]?.innerText.includes("Founder bundle")`);
    const founder = (await purchases(app)).filter((e) => e.description === "Founder bundle");
    assert.deepEqual(founder.map((e) => e.deltaAgents), [500]);

    // A new card: without a card on file the checkout takes one in the provider's form.
    await click(app, "Remove", '[data-card="payment-method"]');
    await click(app, "Remove", '[role="alertdialog"]');
    await shows(app, "No payment method on file");
    await chooseBundle("analyst");
    await app.waitFor(`return document.querySelector('[data-fake-provider="card"]') !== null`, 15000);
    assert.equal(await balance(app), 611, "nothing is bought before the provider confirms");
    await click(app, "Pay $699.00");
    assert.equal((await provider.deliver(1))[0].object, "payment_intent");
    await app.waitFor(`return document.querySelector("[data-balance]")?.textContent === "711"`, 30000);
    await shows(app, "Mastercard •••• 5454");

    // Saving another card: the provider's confirmed setup puts it on file.
    await click(app, "Update", '[data-card="payment-method"]');
    await app.waitFor(`return document.querySelector('[data-fake-provider="card"]') !== null`, 15000);
    await click(app, "Save card");
    assert.equal((await provider.deliver(1))[0].object, "setup_intent");
    await shows(app, "American Express •••• 0005", 30000);
    assert.equal(await balance(app), 711);
    assert.deepEqual(
      (await purchases(app)).slice(0, 2).map((e) => [e.description, e.deltaAgents]),
      [["Analyst bundle", 100], ["Founder bundle", 500]],
    );
  }));

test("overage: a comparison short of agents buys exactly the missing ones with the saved card; without a card nothing is charged", (t) =>
  withSignedInApp(
    t,
    async ({ app }) => {
      const set = await standinRequest("POST", "/standin/wallet/balance", { balance: 2 });
      assert.equal(set.status, 200, set.body);
      const bought = (await purchases(app)).length;

      // A comparison of five companies with two agents left: three are missing.
      await openProject(app, "Halvorsen Marine");
      await chooseResearch(app, "Peer comparison");
      await app.waitFor(`return document.querySelector('${DIALOG} h2')?.textContent === "Compare Halvorsen Marine?"`, 15000);
      await clickOrFail(app, "Continue", DIALOG);
      await app.waitFor(`return document.querySelectorAll('${DIALOG} [role="checkbox"]').length === 5`, 40000);
      await clickOrFail(app, "Continue", DIALOG);
      await clickOrFail(app, "Run 5 Agents", DIALOG);
      await shows(app, "This needs 3 more agents than your wallet has left.", 15000);
      await click(app, "Buy 3 agents$9.00/agent$27.00");
      await shows(app, "Charged to your Visa •••• 4242.");
      await click(app, "Pay $27.00");
      await app.waitFor(`return !document.querySelector('${DIALOG}')`);
      assert.equal(await balance(app), 5);
      await menuReads(app, /(^|\D)5 agents/);
      const [top, ...rest] = await purchases(app);
      assert.equal(rest.length, bought);
      assert.deepEqual([top.deltaAgents, top.amountCents], [3, 2700]);

      // Exactly enough: the same comparison, reviewed again, now runs and uses them all.
      await clickOrFail(app, "Review comparables", PANEL);
      await clickOrFail(app, "Continue", DIALOG);
      await clickOrFail(app, "Run 5 Agents", DIALOG);
      await app.waitFor(`return !document.querySelector('${DIALOG}')`, 15000);
      assert.equal(await balance(app), 0);

      // Without a card: the overage asks for one before anything is charged, and nothing is.
      // The rail reads the wallet again on the event: the run used every agent.
      const removed = await app.invoke("billing_card_remove", {});
      assert.equal(removed.status, 200, removed.body);
      await app.execute(`window.dispatchEvent(new Event("billing:wallet-changed")); return true;`);
      await menuReads(app, /(^|\D)0 agents/);
      await chooseResearch(app, "Company deep dive");
      await clickOrFail(app, "Run Agent", DIALOG);
      await shows(app, "This needs 1 more agent than your wallet has left.", 15000);
      await click(app, "Buy 1 agent$9.00/agent$9.00");
      await shows(app, "You don't have a card on file yet — you'll be asked to add one before anything is charged.");
      await click(app, "Pay $9.00");
      await shows(app, "Add a payment method", 15000);
      await shows(app, "Saved securely with Stripe. You won't be charged until you use it.");
      assert.equal(await balance(app), 0);
      assert.equal((await purchases(app)).length, bought + 1);
    },
    { fast: true },
  ));

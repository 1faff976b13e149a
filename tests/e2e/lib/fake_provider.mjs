// The payment provider for whole-program tests. The provider's own script
// cannot load here (no network), so its browser library is put in the page
// in its place: a card form without fields whose confirmations succeed. What
// the page confirms, the provider tells the stand-in service the way the real
// provider tells the service: an event for the succeeded payment or setup.
//
//   const provider = await installFakeProvider(app);   // before the page first loads the library
//   ... the page confirms a payment ...
//   await provider.deliver(1);                          // the stand-in hears of it
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { standinRequest } from "./session.mjs";

// The library, as the page's loader finds it: a global `Stripe` that makes the
// provider's object for a publishable key. Every confirmation is recorded in
// window.__fakeProvider.confirmations as {object, id}: the intent's kind
// ("payment_intent" or "setup_intent") and its id, the client secret up to "_secret_";
// a confirmed intent is then retrieved as succeeded.
const LIBRARY = `
  const provider = { confirmations: [], succeeded: new Set() };
  window.__fakeProvider = provider;
  const idOf = (secret) => secret.slice(0, secret.indexOf("_secret_"));
  const confirm = (object, secret) => {
    const id = idOf(secret);
    provider.confirmations.push({ object, id });
    provider.succeeded.add(id);
    return { id, object, status: "succeeded", client_secret: secret };
  };
  const retrieve = (object, secret) => ({
    id: idOf(secret), object, client_secret: secret,
    status: provider.succeeded.has(idOf(secret)) ? "succeeded" : "requires_payment_method",
  });
  const element = () => {
    const handlers = new Map();
    const on = (event, handler) => handlers.set(event, [...(handlers.get(event) ?? []), handler]);
    let host = null;
    return {
      mount(target) {
        host = typeof target === "string" ? document.querySelector(target) : target;
        host.innerHTML = '<div data-fake-provider="card">Test card •••• 4242</div>';
        setTimeout(() => (handlers.get("ready") ?? []).forEach((h) => h({ elementType: "payment" })));
      },
      on(event, handler) { on(event, handler); return this; },
      off(event, handler) { handlers.set(event, (handlers.get(event) ?? []).filter((h) => h !== handler)); return this; },
      update() {}, focus() {}, blur() {}, clear() {}, collapse() {},
      unmount() { if (host) host.innerHTML = ""; },
      destroy() { this.unmount(); },
    };
  };
  const elements = (options) => {
    const made = new Map();
    return {
      clientSecret: options?.clientSecret ?? null,
      create(type) { const e = element(); made.set(type, e); return e; },
      getElement: (type) => made.get(type) ?? null,
      update() {}, fetchUpdates: async () => ({}), submit: async () => ({}),
    };
  };
  const unsupported = async () => ({ error: { message: "The test provider does not offer this." } });
  const stripe = {
    elements,
    createToken: unsupported, createPaymentMethod: unsupported, confirmCardPayment: unsupported,
    confirmPayment: async ({ elements }) => ({ paymentIntent: confirm("payment_intent", elements.clientSecret) }),
    confirmSetup: async ({ elements }) => ({ setupIntent: confirm("setup_intent", elements.clientSecret) }),
    handleNextAction: async ({ clientSecret }) => ({ paymentIntent: confirm("payment_intent", clientSecret) }),
    retrievePaymentIntent: async (secret) => ({ paymentIntent: retrieve("payment_intent", secret) }),
    retrieveSetupIntent: async (secret) => ({ setupIntent: retrieve("setup_intent", secret) }),
    registerAppInfo() {}, _registerWrapper() {},
  };
  window.Stripe = () => stripe;
  return true;`;

// The provider's event for a confirmed intent, as its notices to a service are shaped.
function providerEvent({ object, id }) {
  return {
    id: `evt_${randomUUID().replaceAll("-", "")}`,
    object: "event",
    type: `${object}.succeeded`,
    created: Math.floor(Date.now() / 1000),
    livemode: false,
    data: { object: { id, object, status: "succeeded" } },
  };
}

export async function installFakeProvider(app) {
  await app.execute(LIBRARY);
  let delivered = 0;
  return {
    // Waits until the page has confirmed `count` more payments or setups and
    // sends the stand-in the provider's event for each; gives those confirmations.
    async deliver(count, ms = 15000) {
      const confirmations = await app.waitFor(
        `const all = window.__fakeProvider.confirmations;
         return all.length >= ${delivered + count} && all.slice(${delivered});`,
        ms,
      );
      delivered += confirmations.length;
      for (const confirmation of confirmations) {
        const answer = await standinRequest("POST", "/webhooks/payments", providerEvent(confirmation));
        assert.equal(answer.status, 200, answer.body);
      }
      return confirmations;
    },
  };
}

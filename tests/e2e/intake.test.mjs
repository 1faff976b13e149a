// Adding a project through the conversation, in the real window against the
// stand-in service: a company pinned down through the lookup, and a market
// subject whose recommendation is edited before it starts.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withSignedInApp } from "./lib/session.mjs";

// The page's element for a CSS selector, for the driver's own clicks and keys.
async function element(app, selector, ms = 15000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      const found = await app.command("POST", "/element", { using: "css selector", value: selector });
      return Object.values(found)[0];
    } catch (e) {
      if (Date.now() > deadline) throw new Error(`no element ${selector}: ${e.message}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

const type = async (app, selector, text) => app.command("POST", `/element/${await element(app, selector)}/value`, { text });
const ENTER = "\uE007";

// Clicks the enabled button (or dialog control) whose text or accessible name is `name`.
function clickButton(app, name, ms = 15000) {
  return app.waitFor(
    `const [name] = ${JSON.stringify([name])};
     const hit = [...document.querySelectorAll("button, [role=checkbox]")].find(
       (b) => !b.disabled && (b.textContent.trim() === name || b.getAttribute("aria-label") === name));
     if (!hit) return false;
     hit.click();
     return true;`,
    ms,
  );
}

const openIntake = async (app) => {
  await clickButton(app, "Add project");
  await element(app, "textarea[aria-label=Message]");
};

const projectNamed = async (app, name) => {
  const reply = await app.invoke("projects_list", { limit: 100 });
  return JSON.parse(reply.body).items.find((p) => p.name === name);
};

// The rail lists the new project as the one open, and the intake has gone.
async function projectOpens(app, name) {
  await app.waitFor(
    `return !document.querySelector("textarea[aria-label=Message]") &&
       [...document.querySelectorAll("nav[aria-label=Primary] button[aria-current=page]")].some(
         (b) => b.title === ${JSON.stringify(name)});`,
    20000,
  );
}

test("a company: live lookup steps, candidates, a verified card, and the new project opens", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await openIntake(app);
    await type(app, "textarea[aria-label=Message]", "Acme Industrial" + ENTER);

    // The interview's question about the company is answered by the screen itself.
    await app.waitFor(`return document.body.textContent.includes("Let me make sure I have the right Acme Industrial.")`, 20000);
    const live = await app.waitFor(
      `const lines = [...document.querySelectorAll("[data-entry=live] li")].map((li) => li.textContent);
       return lines.length > 0 && lines;`,
    );
    assert.match(live[0], /Searching company registries/);
    await app.waitFor(`return document.querySelector("[data-slot=candidate-list]")`, 20000);
    assert.equal(await app.execute(`return document.querySelectorAll("[data-entry=user]").length`), 1);

    await app.execute(
      `[...document.querySelectorAll("[data-slot=candidate-list] li button")]
         .find((b) => b.firstChild.textContent === "Acme Industrial Holdings").click();`,
    );
    const card = await app.waitFor(
      `const card = document.querySelector("[data-slot=company-card]");
       return card && card.textContent;`,
      20000,
    );
    assert.match(card, /Verified/);
    assert.match(card, /Publicly listed/);

    await clickButton(app, "Start Project");
    await projectOpens(app, "Acme Industrial");
    const project = await projectNamed(app, "Acme Industrial");
    assert.equal(project.primaryEntity.legalEntityName, "Acme Industrial Holdings N.V.");
    assert.equal(project.primaryEntity.listing.status, "public");
  }));

test("a market subject: an agent removed, one added, the brief edited, and the brief reaches the new project", (t) =>
  withSignedInApp(t, async ({ app }) => {
    await openIntake(app);
    await type(app, "textarea[aria-label=Message]", "Nordic wind market" + ENTER);
    await app.waitFor(`return document.querySelector("[data-entry=agent]") && !document.querySelector("textarea[aria-label=Message]").disabled`, 20000);
    await type(app, "textarea[aria-label=Message]", "Who leads offshore" + ENTER);
    await app.waitFor(`return document.querySelector("[data-slot=recommendation-card]")`, 20000);

    await clickButton(app, "Remove Market map");
    await clickButton(app, "Add agents");
    await app.waitFor(`return [...document.querySelectorAll("[role=dialog] label")].some((l) => l.textContent.startsWith("Peer comparison"))`);
    await app.execute(
      `[...document.querySelectorAll("[role=dialog] label")].find((l) => l.textContent.startsWith("Peer comparison")).querySelector("[role=checkbox]").click();`,
    );
    await clickButton(app, "Add 1");
    await app.waitFor(`return !document.querySelector("[role=dialog]")`);

    const brief = "[data-slot=recommendation-card] textarea";
    await app.command("POST", `/element/${await element(app, brief)}/clear`, {});
    await type(app, brief, "  Offshore wind in the North Sea  ");
    await clickButton(app, "Start this project");

    await projectOpens(app, "Nordic wind market");
    const project = await projectNamed(app, "Nordic wind market");
    const products = JSON.parse((await app.invoke("project_products", { projectUuid: project.uuid })).body).products;
    assert.deepEqual(
      products.map((p) => [p.sku, p.prefill.focus]),
      [["peer-comparison", "Offshore wind in the North Sea"]],
    );
  }));

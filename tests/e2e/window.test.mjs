// The program opens its one window on the page from the executable.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withApp } from "./lib/app.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test("the window opens at its size and the page renders", () =>
  withApp(async (app) => {
    await app.waitFor("return document.readyState === 'complete'");
    const page = await app.execute(`return {
      origin: location.origin, href: location.href, title: document.title,
      root: !!document.getElementById('root'), width: innerWidth, height: innerHeight}`);
    assert.equal(page.href, "vaxel-app://localhost/index.html");
    assert.equal(page.title, "Vaxel");
    assert.ok(page.root);
    await app.waitFor("return document.getElementById('root').childElementCount > 0");
    assert.deepEqual([page.width, page.height], [1280, 800]);
  }));

test("the window cannot be made smaller than 960 by 600", () =>
  withApp(async (app) => {
    await app.command("POST", "/window/rect", { width: 400, height: 300 });
    const rect = await app.windowRect();
    assert.ok(rect.width >= 960 && rect.height >= 600, JSON.stringify(rect));
    await app.command("POST", "/window/rect", { width: 1400, height: 900 });
    const bigger = await app.windowRect();
    assert.ok(bigger.width >= 1400 && bigger.height >= 900, JSON.stringify(bigger));
  }));

test("the window's page stays on its origin and opens no other window", () =>
  withApp(async (app) => {
    await app.execute("location.href = 'https://127.0.0.1:9/elsewhere'; return null");
    await app.execute("return new Promise((r) => setTimeout(r, 300))");
    assert.equal(await app.execute("return location.origin + location.pathname"), "vaxel-app://localhost/index.html");
    await app.execute("window.open('vaxel-app://localhost/index.html', '_blank'); return null");
    await app.execute("return new Promise((r) => setTimeout(r, 300))");
    assert.equal((await app.command("GET", "/window/handles")).length, 1);
  }));

// Sends the window's own document away, after the WebDriver call has returned.
const SEND_AWAY = {
  "an unresolvable host": `setTimeout(() => { location.href = "https://no-such-host.invalid/x"; }, 0)`,
  "a refused loopback port": `setTimeout(() => { location.assign("https://127.0.0.1:9/elsewhere"); }, 0)`,
  "a form posted to another origin": `setTimeout(() => {
    const form = document.createElement("form");
    form.method = "POST";
    form.action = "https://127.0.0.1:9/collect";
    document.body.appendChild(form);
    form.submit();
  }, 0)`,
};

test("the window's document never leaves the page, whatever answers the address", () =>
  withApp(async (app) => {
    await app.waitFor("return !!document.querySelector('.gate')");
    await app.execute("window.__stayed = true; return null");
    for (const [what, script] of Object.entries(SEND_AWAY)) {
      await app.execute(`${script}; return null`);
      await sleep(2000); // time for the address to fail, and for an error page to replace the page
      const where = await app.execute("return { href: location.href, stayed: window.__stayed === true, gate: !!document.querySelector('.gate') }");
      assert.deepEqual(where, { href: "vaxel-app://localhost/index.html", stayed: true, gate: true }, what);
      const answer = await app.invoke("no_such_command_here", {});
      assert.equal(JSON.parse(answer.body), "Command no_such_command_here not found", what);
    }
    assert.equal(app.log.matching(/^page: loaded$/).length, 1);
  }));

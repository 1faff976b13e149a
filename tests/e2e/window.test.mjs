// The program opens its one window on the page from the executable.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withApp } from "./lib/app.mjs";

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

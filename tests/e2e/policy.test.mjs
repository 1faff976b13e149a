// The page runs under its content-security policy: the inline theme script is
// admitted by its hash, any other inline script is refused.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withApp } from "./lib/app.mjs";

test("the theme script runs while an inline script without its hash is refused", () =>
  withApp(async (app) => {
    assert.match(await app.execute("return document.documentElement.getAttribute('data-theme')"), /^(light|dark)$/);
    const outcome = await app.execute(`
      return new Promise((resolve) => {
        const violations = [];
        document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
        const s = document.createElement("script");
        s.textContent = "window.__injected = true";
        document.head.appendChild(s);
        const box = document.createElement("div");
        box.innerHTML = '<img src="x:" onerror="window.__handler = true">';
        document.body.appendChild(box);
        setTimeout(() => resolve({ injected: window.__injected === true, handler: window.__handler === true, violations }), 300);
      });`);
    assert.equal(outcome.injected, false);
    assert.equal(outcome.handler, false);
    assert.ok(outcome.violations.some((d) => d.startsWith("script-src")), JSON.stringify(outcome.violations));
  }));

test("only the page carries the policy header, with the script hashes", () =>
  withApp(async (app) => {
    const answers = await app.execute(`
      const scripts = [...document.querySelectorAll("script[src]")].map((s) => new URL(s.src).pathname);
      const paths = ["/index.html", "/some/view", ...scripts];
      return Promise.all(paths.map(async (p) => {
        const r = await fetch(p);
        return { path: p, type: r.headers.get("content-type"), csp: r.headers.get("content-security-policy") };
      }));`);
    const [page, view, ...scripts] = answers;
    for (const html of [page, view]) {
      assert.match(html.type, /^text\/html/);
      assert.match(html.csp, /^default-src 'self'; script-src 'self' \S+( 'sha256-[A-Za-z0-9+/]{43}=')+;/);
      assert.match(html.csp, /connect-src ipc: http:\/\/ipc\.localhost/);
    }
    assert.ok(scripts.length >= 1);
    for (const s of scripts) {
      assert.match(s.type, /^text\/javascript/);
      assert.equal(s.csp, null, s.path);
    }
  }));

test("the command channel answers the page", () =>
  withApp(async (app) => {
    const answer = await app.invoke("plugin:event|listen", { event: "e2e:probe", target: { kind: "Any" }, handler: 7 });
    assert.equal(answer.status, 200, answer.body);
    assert.equal(typeof JSON.parse(answer.body), "number");
    const unknown = await app.invoke("no_such_command_here", {});
    assert.equal(unknown.status, 400);
    assert.equal(JSON.parse(unknown.body), "Command no_such_command_here not found");
  }));

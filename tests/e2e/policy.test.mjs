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
        let policy = null;
        document.addEventListener("securitypolicyviolation", (e) => {
          violations.push(e.effectiveDirective);
          policy = e.originalPolicy;
        });
        const s = document.createElement("script");
        s.textContent = "window.__injected = true";
        document.head.appendChild(s);
        const box = document.createElement("div");
        box.innerHTML = '<img src="x:" onerror="window.__handler = true">';
        document.body.appendChild(box);
        setTimeout(() => resolve({ injected: window.__injected === true, handler: window.__handler === true, violations, policy }), 300);
      });`);
    assert.equal(outcome.injected, false);
    assert.equal(outcome.handler, false);
    assert.ok(outcome.violations.some((d) => d.startsWith("script-src")), JSON.stringify(outcome.violations));
    // The policy came from the page's header, with the hashes of the page's scripts added.
    assert.match(outcome.policy, /^default-src 'self'; script-src 'self' \S+( 'sha256-[A-Za-z0-9+/]{43}=')+;/);
    assert.match(outcome.policy, /; connect-src ipc: http:\/\/ipc\.localhost /);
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

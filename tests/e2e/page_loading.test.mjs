// How the page comes up and stays quick in the real program: the first painted
// screen, screens' code fetched on their first show, events in bursts, and
// page requests nested too deeply to read.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import { withApp } from "./lib/app.mjs";
import { PAGE_STATE, withSignedInApp } from "./lib/session.mjs";

// Distinct colours in a WebDriver screenshot (base64 PNG).
const colours = (png) =>
  Number(execFileSync("convert", ["png:-", "-format", "%k", "info:"], { input: Buffer.from(png, "base64") }).toString());

// Posts a raw body to a command, as the page's bridge does.
const post_raw = (app, name, body) =>
  app.execute(
    `const [name, body] = arguments;
     return fetch("ipc://localhost/" + encodeURIComponent(name), {method: "POST", headers: {"Content-Type": "application/json"}, body})
       .then(async (r) => ({status: r.status, body: await r.text()}));`.replace("arguments", JSON.stringify([name, body])),
  );

const nested = (depth) => "[".repeat(depth) + "]".repeat(depth);

test('"page: painted" comes once the sign-in gate shows, on a painted window', () =>
  withApp(async (app) => {
    await app.log.waitFor(/^page: painted$/, 30000);
    const state = await app.execute(PAGE_STATE);
    assert.equal(state.view, "signed-out");
    const shot = await app.command("GET", "/screenshot");
    assert.ok(colours(shot) > 16, "the screenshot at first paint is blank");
    assert.equal(app.log.matching(/^page: painted$/).length, 1);
  }));

test("a screen's code is fetched from the embedded assets the first time its route shows", (t) =>
  withSignedInApp(t, async ({ app }) => {
    // The program's test build logs every file its asset server hands out.
    const chunks = () => app.log.matching(/^page asset: \/assets\/.*\.js$/).map((line) => line.slice("page asset: ".length));
    await app.execute(`window.__violations = [];
      document.addEventListener("securitypolicyviolation", (e) => {
        if (e.effectiveDirective.startsWith("script-src")) window.__violations.push(e.blockedURI);
      });
      return null`);
    const before = chunks();
    assert.ok(before.some((p) => p.startsWith("/assets/index-")), JSON.stringify(before));
    assert.ok(!before.some((p) => p.includes("/DailyBriefPage-")), JSON.stringify(before));

    // The rail's daily brief, open by default.
    await app.waitFor(`const row = [...document.querySelectorAll("nav button")].find((b) => b.textContent.trim() === "All Stories");
      if (!row) return false;
      row.click();
      return true;`);
    await app.waitFor(`return document.querySelectorAll("main .brief-card").length > 0`, 20000);
    const chunk = chunks().find((p) => p.includes("/DailyBriefPage-"));
    assert.ok(chunk, "the daily brief screen's file was not fetched");

    // It ran under the page's script policy without a complaint.
    assert.deepEqual(await app.execute("return window.__violations"), []);
  }));

test("a burst of streamed events reaches the page in order, each once, before the command's answer", (t) =>
  withSignedInApp(t, async ({ app }) => {
    const frames = 300;
    const order = await app.execute(
      `const frames = arguments[0];
       const bridge = window.__VAXEL_IPC__;
       const seen = [];
       const original = bridge.deliver;
       bridge.deliver = (message) => {
         if (message.event === "project:chat-delta") seen.push(message.payload.sentAt);
         return original(message);
       };
       const post = (name, args) => fetch("ipc://localhost/" + encodeURIComponent(name), {
         method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(args)});
       const id = await (await post("plugin:event|listen", {event: "project:chat-delta", target: {kind: "Any"}, handler: 4000000002})).json();
       const answer = await post("project_chat", {projectUuid: "burst", message: "[[frames:" + frames + "]]"});
       const seen_at_answer = seen.length;
       await answer.text();
       await post("plugin:event|unlisten", {event: "project:chat-delta", eventId: id});
       bridge.deliver = original;
       return {status: answer.status, seen_at_answer, seen};`.replace("arguments[0]", String(frames)),
    );
    assert.equal(order.status, 200);
    assert.equal(order.seen_at_answer, frames, "events emitted before the answer arrive before it");
    assert.equal(order.seen.length, frames);
    assert.ok(order.seen.every((sent, i) => i === 0 || sent >= order.seen[i - 1]), "events out of order");
  }));

test("a page request nested past 512 levels is refused like unreadable arguments, and the program goes on", () =>
  withApp(async (app) => {
    const refused = `invalid args \`uuid\` for command \`projects_get\`: command projects_get expected a value for key uuid but the IPC call used a bytes payload`;
    for (const depth of [513, 75000]) {
      const answer = await post_raw(app, "projects_get", `{"uuid":${nested(depth - 1)}}`);
      assert.deepEqual([answer.status, JSON.parse(answer.body)], [400, refused], `${depth} levels`);
    }
    // 512 levels are read: the argument is there, only of the wrong kind.
    const deepest = await post_raw(app, "projects_get", `{"uuid":${nested(511)}}`);
    assert.equal(deepest.status, 400);
    assert.match(JSON.parse(deepest.body), /^invalid args `uuid` for command `projects_get`: (?!.*bytes payload)/);
    const alive = await app.invoke("plugin:event|listen", { event: "e2e:probe", target: { kind: "Any" }, handler: 7 });
    assert.equal(alive.status, 200);
  }));

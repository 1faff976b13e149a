// The command channel in the real program: round trip of a trivial call
// (page → native → page) and a burst of events reaching the page, each against
// a floor measured in the same run and the same web engine.
//
//   round trip floor: a request on the command scheme that the shell answers
//     before any routing (a GET, refused with 405), i.e. the engine's bare
//     custom-scheme round trip;
//   events: the page asks the test build's bench_emit_burst command for a burst
//     of progress-like events, emitted on a worker thread as fast as it can,
//     and times it from the request to the last delivery on the page. The floor
//     is the bare window (bench/bare_window.cpp --events) asked the same way
//     for the same payloads, handing each to its page by one script evaluation
//     of its own; beside it, for comparison, the bare window's time for one
//     evaluation carrying the whole burst.
// On a machine shared with builds the figures move by ±30 %; run it alone.
//
// Usage: VAXEL_BUILD=<build> scripts/with-session node bench/ipc_bench.mjs
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { buildDir, startApp } from "../tests/e2e/lib/app.mjs";

const calls = Number(process.env.BENCH_IPC_CALLS ?? 2000);
const events = Number(process.env.BENCH_IPC_EVENTS ?? 2000);

const rows = [
  "command round trip, own command",
  "command round trip, shell command",
  `burst of ${events} events to the page`,
  `burst of ${events} events vs one bare evaluation`,
];
// One row of the closing table of `make bench` (see scripts/bench.sh).
const row = (name, floor, measured, ratio, goal) =>
  console.log(["bench-row", name, floor, measured, ratio.toFixed(2), goal].join("\t"));

// The bare window's medians for one burst: [one evaluation each, one for all], in ms.
function bareEvents() {
  const root = mkdtempSync(join(tmpdir(), "vaxel-bench-"));
  const env = { ...process.env, XDG_DATA_HOME: join(root, "data"), XDG_CACHE_HOME: join(root, "cache"), XDG_RUNTIME_DIR: join(root, "run") };
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return new Promise((resolve, reject) => {
    const child = spawn(join(buildDir, "bench/vaxel_bench_bare"), [`--events=${events}`], { env, stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    const timer = setTimeout(() => child.kill(), 120000);
    child.stdout.on("data", (d) => (out += d));
    child.on("error", reject);
    child.on("exit", () => {
      clearTimeout(timer);
      rmSync(root, { recursive: true, force: true });
      const line = out.split("\n").find((l) => l.startsWith("events: "));
      if (!line) reject(new Error("the bare window printed no events line"));
      else resolve(line.slice(8).split(" ").map(Number));
    });
  });
}

const [bareEach, bareOnce] = await bareEvents();
const app = await startApp();
try {
  await app.waitFor("return document.readyState === 'complete'");
  // Page helpers, defined once; each later script is one round of a phase, so
  // no script runs near WebDriver's time limit on a loaded machine.
  await app.execute(
    `const base = "ipc://localhost/";
     const post = (name, args) => fetch(base + encodeURIComponent(name), {
       method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(args)});
     const bare = () => fetch(base + "bench", {method: "GET", cache: "no-store"});
     async function roundTrips(one, calls) {
       for (let i = 0; i < 50; i++) await (await one()).text();  // warm-up
       // The page's clock is coarse (about 1 ms), so time the whole run.
       const t = performance.now();
       for (let i = 0; i < calls; i++) await (await one()).text();
       return (performance.now() - t) / calls;
     }
     // Events: one listener, counted where the page's bridge hands a delivery on.
     const bridge = window.__VAXEL_IPC__;
     const original = bridge.deliver.bind(bridge);
     const state = {delivered: 0, wanted: 0, done: null};
     bridge.deliver = (message) => {
       const result = original(message);
       if (message.event === "bench:tick" && ++state.delivered === state.wanted && state.done) state.done();
       return result;
     };
     async function burst(count) {
       state.delivered = 0;
       state.wanted = count;
       const arrived = new Promise((r) => { state.done = r; });
       const t = performance.now();
       await (await post("bench_emit_burst", {event: "bench:tick", count})).text();
       await arrived;
       return performance.now() - t;
     }
     window.__bench = {post, bare, roundTrips, burst};
     return true;`,
  );
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  // Interleave the floor and the measured call so drift hits both alike.
  const floor = [], own = [], shell = [];
  for (let round = 0; round < 5; round++) {
    const [f, o, s] = await app.execute(
      `const {post, bare, roundTrips} = window.__bench;
       const calls = arguments[0];
       return [await roundTrips(bare, calls),
               await roundTrips(() => post("bench_unknown_command", {}), calls),
               await roundTrips(() => post("plugin:event|unlisten", {event: "bench:none", eventId: 0}), calls)];`,
      [calls],
    );
    floor.push(f);
    own.push(o);
    shell.push(s);
  }
  const id = await app.execute(
    `const answer = await window.__bench.post("plugin:event|listen", {event: "bench:tick", target: {kind: "Any"}, handler: 4000000000});
     return JSON.parse(await answer.text());`,
  );
  await app.execute("return window.__bench.burst(arguments[0])", [events]);  // warm-up
  const bursts = [];
  for (let round = 0; round < 7; round++) bursts.push(await app.execute("return window.__bench.burst(arguments[0])", [events]));
  await app.execute(`return window.__bench.post("plugin:event|unlisten", {event: "bench:tick", eventId: arguments[0]}).then(() => true)`, [id]);
  const result = {floor: median(floor), own: median(own), shell: median(shell), burst: median(bursts)};
  const f = (x) => x.toFixed(3);
  console.log(`ipc round trip: floor ${f(result.floor)} ms, own command ${f(result.own)} ms, shell command ${f(result.shell)} ms (mean of ${calls} sequential calls, median of 5 runs)`);
  console.log(`ipc round-trip ratio (own command): ${(result.own / result.floor).toFixed(2)}`);
  console.log(`ipc round-trip ratio (shell command): ${(result.shell / result.floor).toFixed(2)}`);
  console.log(`events: a burst of ${events} reaches the page in ${f(result.burst)} ms; bare window ${f(bareEach)} ms by one evaluation each, ${f(bareOnce)} ms by one for all (medians of 7 bursts)`);
  const ms = (x) => `${f(x)} ms`;
  row(rows[0], ms(result.floor), ms(result.own), result.own / result.floor, "-");
  row(rows[1], ms(result.floor), ms(result.shell), result.shell / result.floor, "-");
  row(rows[2], ms(bareEach), ms(result.burst), result.burst / bareEach, "1.30");
  row(rows[3], ms(bareOnce), ms(result.burst), result.burst / bareOnce, "-");
} catch (error) {
  for (const name of rows) console.log(["bench-row", name, "FAILED", String(error).split("\n")[0]].join("\t"));
  process.exitCode = 1;
} finally {
  await app.close();
}

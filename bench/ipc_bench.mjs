// The command channel in the real program: round trip of a trivial call
// (page → native → page) and events delivered per second to a page listener,
// each against a floor measured in the same run and the same web engine.
//
//   round trip floor: a request on the command scheme that the shell answers
//     before any routing (a GET, refused with 405), i.e. the engine's bare
//     custom-scheme round trip;
//   events: the page asks for each event with the shell's emit command (all at
//     once) and counts deliveries; the floor is the same number of bare round
//     trips, all at once. The delivered rate includes the emit calls.
// On a machine shared with builds the figures move by ±30 %; run it alone.
//
// Usage: VAXEL_BUILD=<build> scripts/with-session node bench/ipc_bench.mjs
import { startApp } from "../tests/e2e/lib/app.mjs";

const calls = Number(process.env.BENCH_IPC_CALLS ?? 2000);
const events = Number(process.env.BENCH_IPC_EVENTS ?? 2000);

const rows = ["command round trip, own command", "command round trip, shell command", "events delivered to the page"];
// One row of the closing table of `make bench` (see scripts/bench.sh).
const row = (name, floor, measured, ratio, goal) =>
  console.log(["bench-row", name, floor, measured, ratio.toFixed(2), goal].join("\t"));

const app = await startApp();
try {
  await app.waitFor("return document.readyState === 'complete'");
  const result = await app.execute(
    `const [calls, events] = arguments;
     const base = "ipc://localhost/";
     const post = (name, args) => fetch(base + encodeURIComponent(name), {
       method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(args)});
     const bare = () => fetch(base + "bench", {method: "GET", cache: "no-store"});
     const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };

     async function roundTrips(one) {
       for (let i = 0; i < 50; i++) await (await one()).text();  // warm-up
       // The page's clock is coarse (about 1 ms), so time the whole run.
       const t = performance.now();
       for (let i = 0; i < calls; i++) await (await one()).text();
       return (performance.now() - t) / calls;
     }

     // Interleave the floor and the measured call so drift hits both alike.
     const floor = [], own = [], shell = [];
     for (let round = 0; round < 5; round++) {
       floor.push(await roundTrips(bare));
       own.push(await roundTrips(() => post("bench_unknown_command", {})));
       shell.push(await roundTrips(() => post("plugin:event|unlisten", {event: "bench:none", eventId: 0})));
     }

     // Events: one listener; the shell's emit command sends each event back to
     // every window, so the page receives one delivery per call.
     const bridge = window.__VAXEL_IPC__;
     let delivered = 0, done;
     const original = bridge.deliver.bind(bridge);
     bridge.deliver = (message) => {
       if (message.event === "bench:tick") { delivered++; if (delivered === events && done) done(); }
       return original(message);
     };
     const listen = await post("plugin:event|listen", {event: "bench:tick", target: {kind: "Any"}, handler: 4000000000});
     const id = JSON.parse(await listen.text());
     const arrived = new Promise((r) => { done = r; });
     let t = performance.now();
     await Promise.all(Array.from({length: events}, (_, i) => post("plugin:event|emit", {event: "bench:tick", payload: i}).then((r) => r.text())));
     await arrived;
     const eventSeconds = (performance.now() - t) / 1000;
     t = performance.now();
     await Promise.all(Array.from({length: events}, () => bare().then((r) => r.text())));
     const floorSeconds = (performance.now() - t) / 1000;
     await post("plugin:event|unlisten", {event: "bench:tick", eventId: id});
     bridge.deliver = original;
     return {floor: median(floor), own: median(own), shell: median(shell),
             eventsPerSecond: events / eventSeconds, floorPerSecond: events / floorSeconds};`,
    [calls, events],
  );
  const f = (x) => x.toFixed(3);
  console.log(`ipc round trip: floor ${f(result.floor)} ms, own command ${f(result.own)} ms, shell command ${f(result.shell)} ms (mean of ${calls} sequential calls, median of 5 runs)`);
  console.log(`ipc round-trip ratio (own command): ${(result.own / result.floor).toFixed(2)}`);
  console.log(`ipc round-trip ratio (shell command): ${(result.shell / result.floor).toFixed(2)}`);
  console.log(`events: ${result.eventsPerSecond.toFixed(0)}/s delivered, floor ${result.floorPerSecond.toFixed(0)}/s`);
  console.log(`events ratio (floor rate / delivered rate): ${(result.floorPerSecond / result.eventsPerSecond).toFixed(2)}`);
  const ms = (x) => `${f(x)} ms`;
  const rate = (x) => `${x.toFixed(0)}/s`;
  row(rows[0], ms(result.floor), ms(result.own), result.own / result.floor, "-");
  row(rows[1], ms(result.floor), ms(result.shell), result.shell / result.floor, "-");
  row(rows[2], rate(result.floorPerSecond), rate(result.eventsPerSecond), result.floorPerSecond / result.eventsPerSecond, "1.30");
} catch (error) {
  for (const name of rows) console.log(["bench-row", name, "FAILED", String(error).split("\n")[0]].join("\t"));
  process.exitCode = 1;
} finally {
  await app.close();
}

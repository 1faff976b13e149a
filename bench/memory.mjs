// Memory of the idle signed-in program against the bare window (bench/bare_window.cpp):
// PSS of the program and its WebKitWebProcess and WebKitNetworkProcess, summed
// and counted among those processes alone, once the window has painted and
// every one of them has gone quiet.
//
// Each run of the program signs in through its gate with the build's stand-in
// and the fake browser, as the whole-program tests do (tests/e2e/lib/session.mjs),
// checks that the page shows the signed-in frame, waits for quiet and reads the
// sizes. The program runs under WebDriver for that check, so its figure holds
// the automation session's small share too; the bare window runs on its own.
// Runs alternate between the two; prints the sizes of each run and one table
// row with the medians.
//
// Runs the stand-in on its fixed port: use a private network namespace.
//   VAXEL_BUILD=<build> scripts/private-net scripts/with-session node bench/memory.mjs [runs]
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { binary, buildDir, startApp } from "../tests/e2e/lib/app.mjs";
import { installFakeBrowser } from "../tests/e2e/lib/fake_browser.mjs";
import { clearTokenEntry, ownStandin, pageReaches, signIn, testCa } from "../tests/e2e/lib/session.mjs";
import { pssAmong } from "./pss_among.mjs";

const runs = Number(process.argv[2] ?? 3);
const bare = join(buildDir, "bench/vaxel_bench_bare");
const name = "memory of the idle signed-in program (PSS)";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const read = (path) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
};

function descendants(pid) {
  const children = readdirSync(`/proc/${pid}/task`).flatMap((task) =>
    read(`/proc/${pid}/task/${task}/children`).split(" ").filter(Boolean).map(Number),
  );
  return children.flatMap((child) => [child, ...descendants(child)]);
}

// The program itself and its web engine's processes (not the sandbox's helpers).
function counted(pid) {
  const web = ["WebKitWebProces", "WebKitNetworkPr"];
  return [pid, ...descendants(pid).filter((p) => web.includes(read(`/proc/${p}/comm`).trim()))];
}

// The figure: PSS among the counted processes (bench/pss_among.mjs), so that
// other programs on the machine mapping the same libraries do not move it.
// The report also gives each process's PSS on the machine as it was and its
// anonymous pages (heaps, JIT code, buffers), which no other program shares:
// "vaxel 80000 (PSS 60000, anonymous 20000) + ...".
const rollup = (p, field) => Number(read(`/proc/${p}/smaps_rollup`).match(new RegExp(`^${field}:\\s+(\\d+)`, "m"))?.[1] ?? 0);
function sizes(pids) {
  const among = pssAmong(pids);
  const parts = pids.map((p, i) => `${read(`/proc/${p}/comm`).trim()} ${among[i]} (PSS ${rollup(p, "Pss")}, anonymous ${rollup(p, "Anonymous")})`);
  return { kib: among.reduce((a, b) => a + b, 0), parts: parts.join(" + ") };
}
// CPU time used so far, in clock ticks (user + system).
const cpuTicks = (pids) =>
  pids.reduce((sum, p) => {
    const fields = read(`/proc/${p}/stat`).split(") ")[1]?.split(" ") ?? [];
    return sum + Number(fields[11] ?? 0) + Number(fields[12] ?? 0);
  }, 0);

// Idle: the processes used under 2 % of one core over each of three half-seconds in a row.
async function waitIdle(pid, ms = 30000) {
  const deadline = Date.now() + ms;
  let quiet = 0;
  let before = cpuTicks(counted(pid));
  while (quiet < 3 && Date.now() < deadline) {
    await sleep(500);
    const now = cpuTicks(counted(pid));
    quiet = now - before <= 1 ? quiet + 1 : 0;
    before = now;
  }
  return quiet >= 3;
}

// Signs the program in, waits for its idle signed-in window and answers its
// PSS in KiB, with each process's share.
async function measureSignedIn(browser) {
  const app = await startApp({ env: browser.env });
  try {
    await signIn(app);
    const exe = realpathSync(binary);
    const pid = descendants(app.driver.pid).find((p) => {
      try {
        return realpathSync(`/proc/${p}/exe`) === exe;
      } catch {
        return false;
      }
    });
    if (!pid) throw new Error("the program's process was not found");
    if (!(await waitIdle(pid))) throw new Error("the program did not go idle");
    await pageReaches(app, "signed-in", 1000);
    return sizes(counted(pid));
  } finally {
    await app.close();
    clearTokenEntry();
  }
}

// Starts the bare window in fresh data folders, waits for its painted, idle
// window and answers its PSS in KiB, with each process's share.
async function measureBare() {
  const root = mkdtempSync(join(tmpdir(), "vaxel-bench-"));
  const env = { ...process.env };
  for (const [key, sub] of [["XDG_RUNTIME_DIR", "run"], ["XDG_DATA_HOME", "data"], ["XDG_CONFIG_HOME", "config"], ["XDG_CACHE_HOME", "cache"]]) {
    env[key] = join(root, sub);
    mkdirSync(env[key], { recursive: true, mode: 0o700 });
  }
  const child = spawn(bare, [], { env, stdio: ["ignore", "pipe", "ignore"] });
  try {
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    const deadline = Date.now() + 30000;
    while (!/^page: painted$/m.test(out)) {
      if (Date.now() > deadline || child.exitCode !== null) throw new Error('the bare window never printed "page: painted"');
      await sleep(20);
    }
    if (!(await waitIdle(child.pid))) throw new Error("the bare window did not go idle");
    return sizes(counted(child.pid));
  } finally {
    child.kill();
    await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
    rmSync(root, { recursive: true, force: true });
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const standin = await ownStandin({ skip: (why) => console.log(`bench-row\t${name}\tFAILED\t${why}`) });
if (standin) {
  const browser = installFakeBrowser({ program: binary, ca: testCa });
  clearTokenEntry();
  try {
    const sizes = { app: [], bare: [] };
    for (let i = 0; i < runs; i++) {
      for (const [key, measure] of [["bare", measureBare], ["app", () => measureSignedIn(browser)]]) {
        const { kib, parts } = await measure();
        sizes[key].push(kib);
        console.log(`${key} ${kib} KiB (${parts})`);
      }
    }
    const [b, a] = [median(sizes.bare), median(sizes.app)];
    const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;
    // The engine's JIT stays on (the report reader needs its speed): its cost is
    // in the figure, and the goal guards against growth beyond it.
    console.log(["bench-row", name, mib(b), mib(a), (a / b).toFixed(2), "1.25"].join("\t"));
  } catch (error) {
    console.log(["bench-row", name, "FAILED", String(error).split("\n")[0]].join("\t"));
    process.exitCode = 1;
  } finally {
    clearTokenEntry();
    browser.remove();
    await standin.stop();
  }
}

// Whole-program test harness: starts the real executable under WebKitWebDriver
// (W3C WebDriver over loopback HTTP) in a private set of XDG folders, runs
// scripts in its page, reads its stdout, and starts second copies beside it.
//
//   import { withApp } from "./lib/app.mjs";
//   test("...", () => withApp(async (app) => { assert.equal(await app.execute("return 1"), 1); }));
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, rmSync, mkdirSync, writeFileSync } from "node:fs";
import { createServer, connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
// The build folder: $VAXEL_BUILD (relative to the repository), else build/.
export const buildDir = resolve(repoRoot, process.env.VAXEL_BUILD ?? "build");
export const binary = join(buildDir, "vaxel");
export const standinBinary = join(buildDir, "tools/standin/vaxel-standin");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

async function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

// Collects a child's output as lines, so tests can wait for one.
export class LineLog {
  constructor() {
    this.lines = [];
    this.waiters = [];
    this.partial = "";
  }
  feed(chunk) {
    this.partial += chunk.toString();
    const parts = this.partial.split("\n");
    this.partial = parts.pop();
    for (const line of parts) {
      this.lines.push(line);
      for (const w of [...this.waiters]) if (w.pattern.test(line)) w.done(line);
    }
  }
  waitFor(pattern, ms = 10000) {
    const hit = this.lines.find((l) => pattern.test(l));
    if (hit !== undefined) return Promise.resolve(hit);
    return withTimeout(
      new Promise((done) => {
        const waiter = {
          pattern,
          done: (line) => {
            this.waiters = this.waiters.filter((w) => w !== waiter);
            done(line);
          },
        };
        this.waiters.push(waiter);
      }),
      ms,
      `waiting for ${pattern}`,
    );
  }
  matching(pattern) {
    return this.lines.filter((l) => pattern.test(l));
  }
}

// Under scripts/sanitize (which names its report folder in $VAXEL_SANITIZER_REPORTS),
// keeps the UndefinedBehaviorSanitizer reports in a program's output as reports of
// their own. In an AddressSanitizer + UBSan build, UBSan's runtime is a library
// beside ASan's and writes to stderr whatever log_path says, and the programs the
// tests start write there into the tests' pipes.
let keptReports = 0;
export function keepSanitizerReports(name, lines) {
  const folder = process.env.VAXEL_SANITIZER_REPORTS;
  const first = lines.findIndex((l) => / runtime error: /.test(l));
  if (!folder || first < 0) return;
  keptReports += 1;
  writeFileSync(join(folder, `ubsan-${name}.${process.pid}.${keptReports}`), lines.slice(first).join("\n") + "\n");
}

function killGroup(child, signal = "SIGTERM") {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    try {
      child.kill(signal);
    } catch {}
  }
}

export async function stopChild(child, ms = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once("exit", r));
  killGroup(child, "SIGTERM");
  try {
    await withTimeout(ended, ms, "stopping");
  } catch {
    killGroup(child, "SIGKILL");
    await ended;
  }
}

// A private home for one run of the program: its own runtime folder (so its
// single-instance socket meets no other test's), data, config and cache.
export function privateEnvironment() {
  const root = mkdtempSync(join(tmpdir(), "vaxel-e2e-"));
  const env = { ...process.env };
  for (const [key, sub] of [
    ["XDG_RUNTIME_DIR", "run"],
    ["XDG_DATA_HOME", "data"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_CACHE_HOME", "cache"],
  ]) {
    env[key] = join(root, sub);
    mkdirSync(env[key], { recursive: true, mode: 0o700 });
  }
  return { root, env };
}

export class App {
  constructor({ driver, port, sessionId, env, root, log }) {
    Object.assign(this, { driver, port, sessionId, env, root, log });
  }

  async command(method, path, body) {
    const url = `http://127.0.0.1:${this.port}/session/${this.sessionId}${path}`;
    const res = await withTimeout(
      fetch(url, {
        method,
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      }),
      30000,
      `${method} ${path}`,
    );
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  // Runs a function body in the page; a returned promise is awaited.
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  // Polls a page expression until it is truthy.
  async waitFor(script, ms = 10000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const value = await this.execute(script);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for: ${script}`);
      await sleep(50);
    }
  }

  // Clicks the first element matching a CSS selector as a person would: a
  // trusted click through WebDriver, with the user activation that brings
  // (a script's element.click() has none, so the clipboard refuses it).
  async click(selector) {
    const found = await this.command("POST", "/element", { using: "css selector", value: selector });
    await this.command("POST", `/element/${Object.values(found)[0]}/click`, {});
  }

  // Calls a native command the way the page does.
  invoke(name, args = {}) {
    return this.execute(
      `const [name, args] = arguments;
       return fetch("ipc://localhost/" + encodeURIComponent(name), {
         method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(args)})
         .then(async (r) => ({status: r.status, body: await r.text()}));`,
      [name, args],
    );
  }

  windowRect() {
    return this.command("GET", "/window/rect");
  }

  // Starts another copy of the program beside this one, as a desktop would.
  runSecondCopy(args, ms = 10000) {
    return withTimeout(
      new Promise((done, reject) => {
        const child = spawn(binary, args, { env: this.env, stdio: ["ignore", "pipe", "pipe"] });
        let stdout = "";
        let stderr = "";
        child.stdout.on("data", (d) => (stdout += d));
        child.stderr.on("data", (d) => (stderr += d));
        child.on("error", reject);
        child.on("exit", (code, signal) => {
          keepSanitizerReports("second-copy", stderr.split("\n"));
          done({ code, signal, stdout, stderr });
        });
      }),
      ms,
      `second copy ${args.join(" ")}`,
    );
  }

  async close() {
    try {
      await withTimeout(
        fetch(`http://127.0.0.1:${this.port}/session/${this.sessionId}`, { method: "DELETE" }),
        5000,
        "closing the session",
      );
    } catch {}
    await stopChild(this.driver);
    keepSanitizerReports("program", this.log.lines);
    rmSync(this.root, { recursive: true, force: true });
  }
}

// Starts the program under a fresh WebKitWebDriver and waits until its page has
// loaded; a page that never loads fails the start.
// `program` runs another copy of the executable (default: the build's); `env`
// adds variables to the program's environment; `sessionMs` limits the wait for
// the WebDriver session.
export async function startApp({ args = [], program = binary, env: extraEnv = {}, sessionMs = 30000 } = {}) {
  if (!existsSync(program)) throw new Error(`no program at ${program}; build first or set VAXEL_BUILD`);
  const { root, env } = privateEnvironment();
  Object.assign(env, extraEnv);
  const port = await freePort();
  const log = new LineLog();
  // Its own process group, so the program and its web processes go with it.
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
  });
  driver.stdout.on("data", (d) => log.feed(d));
  driver.stderr.on("data", (d) => log.feed(d));
  let sessionId;
  try {
    const deadline = Date.now() + 10000;
    for (;;) {
      try {
        const r = await fetch(`http://127.0.0.1:${port}/status`);
        if (r.ok) break;
      } catch {}
      if (Date.now() > deadline) throw new Error("WebKitWebDriver did not start");
      await sleep(50);
    }
    const caps = {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...args] } },
      },
    };
    // Session creation hangs rather than fails when the program does not allow automation.
    const res = await withTimeout(
      fetch(`http://127.0.0.1:${port}/session`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(caps),
      }),
      sessionMs,
      "creating the WebDriver session",
    );
    const json = await res.json();
    if (!res.ok) throw new Error(`session: ${json.value?.message}`);
    sessionId = json.value.sessionId;
  } catch (e) {
    await stopChild(driver);
    keepSanitizerReports("program", log.lines);
    rmSync(root, { recursive: true, force: true });
    throw new Error(`${e.message}; the program's last output:\n${log.lines.slice(-20).join("\n")}`);
  }
  const app = new App({ driver, port, sessionId, env, root, log });
  try {
    await log.waitFor(/^page: loaded$/, 15000);
    // The window can report the load finished while the document is still
    // running its module, before the page has its command bridge: a script
    // sent then finds no bridge. The page is ready once the bridge is there.
    await app.waitFor("return window.__VAXEL_IPC__ !== undefined", 15000);
  } catch {
    await app.close();
    const tail = log.lines.slice(-20).join("\n");
    throw new Error(`the page did not load and start within 15 s each; the program's last output:\n${tail}`);
  }
  return app;
}

// Runs the body with a started program and always closes it.
export async function withApp(body, options) {
  const app = await startApp(options);
  try {
    return await body(app);
  } finally {
    await app.close();
  }
}

// The digest by which the test build's "deep-link:" line names a URL.
export function urlDigest(url) {
  return createHash("sha256").update(url).digest("hex");
}

// The local stand-in service, when this build has it.
// `args` adds options of the stand-in's own; `fast` runs its simulated work
// (research runs, streams, the service's "thinking") fifty times faster.
export async function startStandin(args = [], { fast = false } = {}) {
  if (!existsSync(standinBinary)) return null;
  const options = ["--port", "48443", "--cert-dir", join(buildDir, "testca"), ...(fast ? ["--fast"] : []), ...args];
  const child = spawn(standinBinary, options, {
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const errors = new LineLog();
  child.stderr.on("data", (d) => errors.feed(d));
  const deadline = Date.now() + 10000;
  for (;;) {
    const up = await new Promise((r) => {
      const s = connect(48443, "127.0.0.1", () => {
        s.end();
        r(true);
      });
      s.on("error", () => r(false));
    });
    if (up) break;
    if (child.exitCode !== null || Date.now() > deadline) {
      await stopChild(child);
      throw new Error("the stand-in service did not start");
    }
    await sleep(50);
  }
  const stop = async () => {
    await stopChild(child);
    keepSanitizerReports("standin", [...errors.lines, errors.partial]);
  };
  return { child, stop };
}

// The product build, checked from outside the way a user's machine runs it.
// Runs under scripts/release-check.sh: in a private network where the
// product's service hosts resolve to this machine, inside a private desktop
// session. The test build beside it ($VAXEL_BUILD) is the control: what it
// does here shows that each refusal is the product's own.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";

import {
  LineLog,
  binary as testProgram,
  buildDir as testBuildDir,
  privateEnvironment,
  startApp,
  stopChild,
} from "../e2e/lib/app.mjs";

const releaseDir = resolve(process.env.VAXEL_RELEASE_BUILD ?? "build-release");
const product = join(releaseDir, "vaxel");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// No check waits for ever: a hung program or tool fails its check.
const limit = { timeout: 120000 };

function setting(buildDir, name) {
  const cache = readFileSync(join(buildDir, "CMakeCache.txt"), "utf8");
  const value = cache.match(new RegExp(`^${name}:[A-Z]+=(.*)$`, "m"))?.[1];
  if (value === undefined) throw new Error(`${buildDir} has no setting ${name}`);
  return value;
}

// "host" or "host:port" → { host, port }.
function hostAndPort(text) {
  const [host, port] = text.split(":");
  return { host, port: Number(port ?? 443) };
}

// Runs a program in a private set of folders until the body ends.
async function withProgram(program, body) {
  const { root, env } = privateEnvironment();
  const child = spawn(program, [], { env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  const log = new LineLog();
  child.stdout.on("data", (d) => log.feed(d));
  child.stderr.on("data", (d) => log.feed(d));
  try {
    return await body({ child, log });
  } finally {
    await stopChild(child);
    rmSync(root, { recursive: true, force: true });
  }
}

// X tools are given a time limit: one that waits on a window (as `import`
// can on a window not yet shown) counts as not done.
function x11(tool, args) {
  return spawnSync(tool, args, { encoding: "utf8", timeout: 5000, killSignal: "SIGKILL" });
}

// The program's top-level window: the largest shown window of its class.
function windowId(appId) {
  const tree = x11("xwininfo", ["-root", "-tree"]).stdout ?? "";
  let best = null;
  for (const line of tree.split("\n")) {
    const m = line.match(/^\s*(0x[0-9a-f]+) .*\("([^"]*)" "[^"]*"\)\s+(\d+)x(\d+)/);
    if (!m || m[2] !== appId) continue;
    const area = Number(m[3]) * Number(m[4]);
    if (best && area <= best.area) continue;
    if (/Map State: IsViewable/.test(x11("xwininfo", ["-id", m[1]]).stdout ?? "")) best = { id: m[1], area };
  }
  return best?.id ?? null;
}

function screenshot(appId, file) {
  const id = windowId(appId);
  return id !== null && x11("import", ["-window", id, file]).status === 0;
}

// Pixels that differ between two screenshots (NaN when they cannot be compared).
function differingPixels(a, b) {
  return Number.parseFloat(x11("compare", ["-metric", "AE", a, b, "null:"]).stderr);
}

function scratch(t) {
  const dir = mkdtempSync(join(tmpdir(), "vaxel-release-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test("the product's own settings refuse test builds' allowances (plain http on loopback, extra roots, keyless updates)", limit, () => {
  const checks = spawnSync(join(releaseDir, "tests/vaxel_product_checks"), { encoding: "utf8" });
  assert.equal(checks.status, 0, `${checks.stdout}${checks.stderr}${checks.error ?? ""}`);
});

test("the window opens its page: the product comes to show the screen the test build paints first", limit, async (t) => {
  const dir = scratch(t);
  // The test build says when its first screen (the sign-in gate, nobody being
  // signed in) is painted; the product says nothing, so its window is watched.
  const reference = join(dir, "test-build.png");
  await withProgram(testProgram, async ({ log }) => {
    await log.waitFor(/^page: painted$/, 30000);
    // The reference is a screen that has settled: two shots in a row alike.
    const appId = setting(testBuildDir, "VAXEL_APP_ID");
    const previous = join(dir, "test-build-previous.png");
    let settled = false;
    for (const deadline = Date.now() + 10000; !settled && Date.now() < deadline; await sleep(200)) {
      if (existsSync(reference)) copyFileSync(reference, previous);
      settled = screenshot(appId, reference) && existsSync(previous) && differingPixels(previous, reference) === 0;
    }
    assert.ok(settled, "the test build's window never settled on its first screen");
  });
  const shot = join(dir, "product.png");
  await withProgram(product, async () => {
    const appId = setting(releaseDir, "VAXEL_APP_ID");
    let differing = NaN;
    for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(250)) {
      if (!screenshot(appId, shot)) continue;
      differing = differingPixels(reference, shot);
      if (differing === 0) return;
    }
    const kept = join(releaseDir, "release-check-window.png");
    if (existsSync(shot)) copyFileSync(shot, kept);
    assert.fail(`the product's window never showed the page: ${differing} pixels differ from the test build's (${kept})`);
  });
});

test("WebDriver cannot drive the product: --automation is refused", limit, async () => {
  // The same driver attaches to the test build at once...
  const control = await startApp({ sessionMs: 30000 });
  await control.close();
  // ...and never to the product.
  const refused = await startApp({ program: product, sessionMs: 20000 }).then(
    (app) => app.close().then(() => null),
    (error) => error,
  );
  assert.ok(refused, "a WebDriver session drove the product");
  assert.match(refused.message, /WebDriver session|^session:/);
});

// A server for the product's service hosts on this machine, certified by the
// test builds' CA for exactly those names, so only trust can fail.
function startTestCaServer(dir, hosts, port) {
  const ca = join(testBuildDir, "testca");
  writeFileSync(
    join(dir, "san.ext"),
    `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(",")}\nbasicConstraints=CA:FALSE\n`,
  );
  const openssl = (args) => {
    const done = spawnSync("openssl", args, { cwd: dir, encoding: "utf8" });
    assert.equal(done.status, 0, `openssl ${args[0]}: ${done.stderr}`);
  };
  openssl(["req", "-newkey", "rsa:2048", "-nodes", "-subj", `/CN=${hosts[0]}`, "-keyout", "key.pem", "-out", "req.csr"]);
  openssl(["x509", "-req", "-in", "req.csr", "-CA", join(ca, "ca.pem"), "-CAkey", join(ca, "ca.key"),
    "-CAserial", join(dir, "ca.srl"), "-CAcreateserial", "-days", "1", "-extfile", "san.ext", "-out", "cert.pem"]);
  const server = spawn("openssl", ["s_server", "-accept", String(port), "-cert", "cert.pem", "-key", "key.pem", "-www"], {
    cwd: dir,
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const log = new LineLog();
  server.stdout.on("data", (d) => log.feed(d));
  server.stderr.on("data", (d) => log.feed(d));
  return { server, log };
}

function httpsStatus(host, port, ca) {
  return new Promise((done, fail) => {
    const req = request({ host, port, path: "/", ca, timeout: 10000 }, (res) => {
      res.resume();
      done(res.statusCode);
    });
    req.on("error", fail);
    req.on("timeout", () => req.destroy(new Error("timed out")));
    req.end();
  });
}

test("a server certified by the test builds' CA is not trusted: the product's TLS handshake refuses it", limit, async (t) => {
  const dir = scratch(t);
  const api = hostAndPort(setting(releaseDir, "VAXEL_API_HOST"));
  const identity = hostAndPort(setting(releaseDir, "VAXEL_IDENTITY_HOST"));
  assert.equal(identity.port, api.port, "one server plays both hosts");
  const { server, log } = startTestCaServer(dir, [api.host, identity.host], api.port);
  t.after(() => stopChild(server));
  await log.waitFor(/^ACCEPT$/, 10000);

  // A client that trusts the test CA is served: the certificate is good for the host.
  assert.equal(await httpsStatus(api.host, api.port, readFileSync(join(testBuildDir, "testca/ca.pem"))), 200);

  // A stored sign-in makes the product ask the service for its first screen's
  // data as soon as it starts.
  const entry = ["service", setting(releaseDir, "VAXEL_APP_ID"), "account", "oauth-tokens"];
  const tokens = JSON.stringify({
    access_token: "release-check",
    refresh_token: null,
    expires_at: Math.floor(Date.now() / 1000) + 86400,
  });
  const stored = spawnSync("secret-tool", ["store", "--label=Vaxel", ...entry], { input: tokens, encoding: "utf8" });
  assert.equal(stored.status, 0, stored.stderr);
  t.after(() => spawnSync("secret-tool", ["clear", ...entry]));

  // The server hears the product's client give up on the certificate's issuer.
  await withProgram(product, () => log.waitFor(/alert unknown ca/, 30000));
});

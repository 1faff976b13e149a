// Signed-in whole-program runs: the build's own stand-in service, a fake
// default browser that approves the stand-in's sign-in page, and the program
// signed in through its gate, the way a user does it.
//
//   test("...", (t) => withSignedInApp(t, async ({ app, standin, browser }) => { ... }));
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { request } from "node:https";
import { join } from "node:path";

import { binary, buildDir, startApp, startStandin } from "./app.mjs";
import { installFakeBrowser } from "./fake_browser.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const testCa = join(buildDir, "testca/ca.pem");

// The credential store's entry: service = the application identifier of this build.
function appIdentifier() {
  try {
    const cache = readFileSync(join(buildDir, "CMakeCache.txt"), "utf8");
    return cache.match(/^VAXEL_APP_ID:[A-Z]+=(.*)$/m)?.[1] ?? "com.vaxel.client";
  } catch {
    return "com.vaxel.client";
  }
}
export const tokenEntry = ["service", appIdentifier(), "account", "oauth-tokens"];

// Whether the session's Secret Service holds the token entry. Only the exit
// status is read: the secret itself never reaches the test's output.
export function tokenEntryStored() {
  const lookup = spawnSync("secret-tool", ["lookup", ...tokenEntry], { stdio: "ignore", timeout: 10000 });
  if (lookup.error) throw lookup.error;
  return lookup.status === 0;
}

export function clearTokenEntry() {
  spawnSync("secret-tool", ["clear", ...tokenEntry], { stdio: "ignore", timeout: 10000 });
}

// The stand-in of this build; another one on the fixed port (another build's,
// with another test root) would be answering in its place. Skips the test
// when this build has no stand-in.
export async function ownStandin(t, args = [], options = {}) {
  const standin = await startStandin(args, options);
  if (!standin) {
    t.skip("this build has no stand-in service");
    return null;
  }
  const listening =
    standin.child.exitCode === null &&
    (await new Promise((resolve) => {
      let out = "";
      const timer = setTimeout(() => resolve(false), 5000);
      standin.child.stdout.on("data", (d) => {
        out += d;
        if (out.includes("standin: listening")) {
          clearTimeout(timer);
          resolve(true);
        }
      });
      standin.child.once("exit", () => {
        clearTimeout(timer);
        resolve(false);
      });
    }));
  if (!listening) {
    await standin.stop();
    throw new Error("the stand-in service did not start; does another one hold port 48443?");
  }
  return standin;
}

// A request to the stand-in's test controls ("/standin/...") or its routes.
export function standinRequest(method, path, body) {
  return new Promise((resolve, reject) => {
    const req = request(
      {
        hostname: "127.0.0.1",
        port: 48443,
        path,
        method,
        ca: readFileSync(testCa),
        headers: { "Content-Type": "application/json" },
      },
      (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () => resolve({ status: res.statusCode, body: text }));
      },
    );
    req.on("error", reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

// What the page shows: the sign-in gate (and its error line), the wait for the
// browser, the session check, or the signed-in frame.
export const PAGE_STATE = `
  const gate = document.querySelector(".gate");
  const error = document.querySelector(".gate .error")?.textContent ?? null;
  if (!gate) return { view: document.querySelector("main.content") ? "signed-in" : "none", error };
  const signIn = [...gate.querySelectorAll("button")].some((b) => b.textContent.trim() === "Sign in with browser");
  if (signIn) return { view: "signed-out", error };
  return { view: gate.textContent.includes("Waiting for your browser") ? "waiting" : "loading", error };`;

export async function pageReaches(app, view, ms = 15000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const state = await app.execute(PAGE_STATE);
    if (state.view === view) return state;
    if (Date.now() > deadline) throw new Error(`the page shows ${JSON.stringify(state)}, not ${view}`);
    await sleep(50);
  }
}

export const clickSignIn = (app) =>
  app.execute(`
    const button = [...document.querySelectorAll(".gate button")].find((b) => b.textContent.trim() === "Sign in with browser");
    button.click();
    return true;`);

// Clicks the first enabled button under `scope` whose text is exactly `text`,
// once there is one: a button may show, or turn enabled, only when an answer
// has arrived. False when there is none within `ms`.
export async function clickButton(app, text, scope = "body", ms = 15000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const clicked = await app.execute(
      `const [scope, text] = arguments;
       const b = [...document.querySelectorAll(scope + " button")].find((b) => b.textContent.trim() === text && !b.disabled);
       if (!b) return false;
       b.click();
       return true;`,
      [scope, text],
    );
    if (clicked || Date.now() > deadline) return clicked;
    await sleep(50);
  }
}

// From the gate to the signed-in frame through the fake browser.
export async function signIn(app) {
  await pageReaches(app, "signed-out");
  await clickSignIn(app);
  await pageReaches(app, "signed-in", 30000);
}

// Runs the body with the build's stand-in, a fake browser and a signed-in
// program, and always stops them. `env` adds variables to the program's
// environment (TZ, VAXEL_TEST_DIALOG_ANSWERS, ...); `standinArgs` goes to the stand-in;
// `fast` runs the stand-in's simulated work fifty times faster.
export async function withSignedInApp(
  t,
  body,
  { env = {}, args = [], standinArgs = [], fast = false, program = binary } = {},
) {
  const standin = await ownStandin(t, standinArgs, { fast });
  if (!standin) return;
  const browser = installFakeBrowser({ program, ca: testCa });
  clearTokenEntry();
  let app;
  try {
    app = await startApp({ program, args, env: { ...browser.env, ...env } });
    await signIn(app);
    return await body({ app, standin, browser });
  } finally {
    if (app) await app.close();
    await standin.stop();
    browser.remove();
    clearTokenEntry();
  }
}

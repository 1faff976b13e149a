// The demo's program: started with a stand-in default browser that approves
// the stand-in's sign-in page (the one the whole-program tests use), signed
// in through the gate the way a person does it, and left on Home.
//
//   node scripts/demo.mjs                    keeps the window until it is closed
//   node scripts/demo.mjs --screenshot FILE  saves what Home shows, then ends
import { writeFileSync } from "node:fs";

import { binary, startApp } from "../tests/e2e/lib/app.mjs";
import { installFakeBrowser } from "../tests/e2e/lib/fake_browser.mjs";
import { PAGE_STATE, clickSignIn, pageReaches, testCa } from "../tests/e2e/lib/session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = process.argv[2] === "--screenshot" ? process.argv[3] : null;

const browser = installFakeBrowser({ program: binary, ca: testCa });
let app;
try {
  app = await startApp({ env: browser.env });
  // A session kept from an earlier demo goes straight to Home.
  const first = await app.waitFor(
    `const s = (() => { ${PAGE_STATE} })(); return s.view === "signed-in" || s.view === "signed-out" ? s.view : null;`,
    15000,
  );
  if (first !== "signed-in") {
    await clickSignIn(app);
    await pageReaches(app, "signed-in", 30000);
  }
  await app.waitFor(`return [...document.querySelectorAll("main h2")].some((h) => h.textContent === "Pinned Projects")`, 15000);
  if (shot) {
    await sleep(500); // the rail's and Home's lists settle
    writeFileSync(shot, Buffer.from(await app.command("GET", "/screenshot"), "base64"));
  } else {
    console.log("demo: signed in; close the window to end");
    for (;;) {
      await sleep(1000);
      try {
        await app.execute("return true");
      } catch {
        break;
      }
    }
  }
} finally {
  if (app) await app.close().catch(() => {});
  browser.remove();
}

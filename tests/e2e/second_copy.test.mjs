// A second copy hands its command line to the running one and ends with 0;
// only exactly one URL of the program's own scheme reaches the sign-in flow.
import assert from "node:assert/strict";
import { test } from "node:test";

import { urlDigest, withApp } from "./lib/app.mjs";

const arrivals = (app) => app.log.matching(/^deep-link: /);

test("a second copy with a vaxel URL exits 0 and the first copy receives the URL", () =>
  withApp(async (app) => {
    const url = "vaxel://auth/callback?code=e2e-code&state=e2e-state";
    const second = await app.runSecondCopy([url]);
    assert.equal(second.code, 0, second.stderr);
    assert.equal(second.stdout, "", "the second copy opened no page");
    const line = await app.log.waitFor(/^deep-link: /);
    assert.equal(line, `deep-link: vaxel://auth/callback sha256=${urlDigest(url)}`);
    assert.equal((await app.command("GET", "/window/handles")).length, 1);
  }));

test("a second copy with two arguments or a web address hands nothing on", () =>
  withApp(async (app) => {
    const cases = [
      ["vaxel://auth/callback?code=a", "vaxel://auth/callback?code=b"],
      ["--flag", "vaxel://auth/callback?code=c"],
      ["https://example.com/auth/callback"],
      ["auth/callback"],
      [],
    ];
    for (const args of cases) {
      const second = await app.runSecondCopy(args);
      assert.equal(second.code, 0, `${JSON.stringify(args)}: ${second.stderr}`);
    }
    // A last, valid URL proves the earlier ones had their turn and were dropped.
    const url = "vaxel://auth/callback?code=last";
    assert.equal((await app.runSecondCopy([url])).code, 0);
    await app.log.waitFor(/^deep-link: /);
    assert.deepEqual(arrivals(app), [`deep-link: vaxel://auth/callback sha256=${urlDigest(url)}`]);
  }));

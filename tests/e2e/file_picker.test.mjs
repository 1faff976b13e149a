// The page's file-open picker in a test build, answered from a script of
// answers instead of a person: the page's call carries its options to the
// dialog, and the answer comes back as a list, a path or null.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { withApp } from "./lib/app.mjs";

const UPLOAD_PICKER = {
  multiple: true,
  filters: [{ name: "PDF, Word, Excel, PowerPoint, TXT, CSV", extensions: ["pdf", "docx", "xls", "xlsx", "pptx", "txt", "csv"] }],
};

test("the page's open picker answers with the scripted choice and passes its filter on", async () => {
  const dir = mkdtempSync(join(tmpdir(), "vaxel-picker-"));
  const script = join(dir, "answers.jsonl");
  writeFileSync(script, [JSON.stringify(["/tmp/q3/report.pdf", "/tmp/q3/figures.xlsx"]), "null", ""].join("\n"));
  try {
    await withApp(
      async (app) => {
        const picked = await app.invoke("plugin:dialog|open", { options: UPLOAD_PICKER });
        assert.equal(picked.status, 200, picked.body);
        assert.deepEqual(JSON.parse(picked.body), ["/tmp/q3/report.pdf", "/tmp/q3/figures.xlsx"]);

        const cancelled = await app.invoke("plugin:dialog|open", { options: UPLOAD_PICKER });
        assert.equal(cancelled.status, 200, cancelled.body);
        assert.equal(JSON.parse(cancelled.body), null);

        // A single choice comes back as one path.
        writeFileSync(script, JSON.stringify("/tmp/q3/notes.txt") + "\n");
        const single = await app.invoke("plugin:dialog|open", { options: { multiple: false } });
        assert.equal(JSON.parse(single.body), "/tmp/q3/notes.txt");

        const asked = readFileSync(script + ".log", "utf8").trim().split("\n").map((l) => JSON.parse(l));
        assert.deepEqual(asked[0], { dialog: "open", ...UPLOAD_PICKER });
        assert.equal(asked.length, 3);
      },
      { env: { VAXEL_TEST_DIALOG_ANSWERS: script } },
    );
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

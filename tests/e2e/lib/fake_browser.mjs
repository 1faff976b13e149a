// Installs fake_browser.sh as the default web browser of a private set of XDG
// folders: a desktop entry for http and https, made the default in
// mimeapps.list. Programs started with these folders open web addresses in it.
//
//   const browser = installFakeBrowser({ program, ca });
//   const app = await startApp({ env: browser.env });
//   ... the program opens a URL ...
//   await browser.waitFor(/^started program: exit 0$/);
//   browser.remove();
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const script = join(dirname(fileURLToPath(import.meta.url)), "fake_browser.sh");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Text for a single-quoted shell word.
const shellQuote = (text) => `'${String(text).replaceAll("'", `'\\''`)}'`;

export function installFakeBrowser({ program, ca, mode = "follow" }) {
  const root = mkdtempSync(join(tmpdir(), "vaxel-fake-browser-"));
  const dataHome = join(root, "data");
  const configHome = join(root, "config");
  const logFile = join(root, "browser.log");
  const modeFile = join(root, "mode");
  mkdirSync(join(dataHome, "applications"), { recursive: true, mode: 0o700 });
  mkdirSync(configHome, { recursive: true, mode: 0o700 });
  writeFileSync(logFile, "");
  writeFileSync(modeFile, mode);

  // The desktop entry names one launcher without spaces or quotes; the launcher
  // carries this test's paths to the browser script.
  const launcher = join(root, "browser");
  writeFileSync(
    launcher,
    [
      "#!/bin/sh",
      `FAKE_BROWSER_LOG=${shellQuote(logFile)}`,
      `FAKE_BROWSER_CA=${shellQuote(ca)}`,
      `FAKE_BROWSER_PROGRAM=${shellQuote(program)}`,
      `FAKE_BROWSER_MODE=${shellQuote(modeFile)}`,
      "export FAKE_BROWSER_LOG FAKE_BROWSER_CA FAKE_BROWSER_PROGRAM FAKE_BROWSER_MODE",
      `exec ${shellQuote(script)} "$@"`,
      "",
    ].join("\n"),
  );
  chmodSync(launcher, 0o755);
  if (/[\s"'\\`$%]/.test(launcher)) throw new Error(`the launcher path needs quoting in a desktop entry: ${launcher}`);
  writeFileSync(
    join(dataHome, "applications", "fake-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Fake Browser",
      `Exec=${launcher} %u`,
      "NoDisplay=true",
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "",
    ].join("\n"),
  );
  writeFileSync(
    join(configHome, "mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=fake-browser.desktop",
      "x-scheme-handler/https=fake-browser.desktop",
      "",
    ].join("\n"),
  );

  const lines = () => (existsSync(logFile) ? readFileSync(logFile, "utf8").split("\n").filter(Boolean) : []);
  return {
    // The program's environment additions: these folders hold the browser.
    env: { XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome },
    lines,
    setMode: (next) => writeFileSync(modeFile, next),
    clearLog: () => writeFileSync(logFile, ""),
    // Polls the browser's log until a line matches; returns that line.
    async waitFor(pattern, ms = 15000) {
      const deadline = Date.now() + ms;
      for (;;) {
        const hit = lines().find((l) => pattern.test(l));
        if (hit !== undefined) return hit;
        if (Date.now() > deadline) {
          throw new Error(`the fake browser logged no ${pattern} within ${ms} ms; it logged:\n${lines().join("\n")}`);
        }
        await sleep(50);
      }
    },
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { readFileSync } from "node:fs";
import { strip_dev_metadata } from "./build_plugins/strip_dev_metadata.ts";
import { react_as_esm } from "./build_plugins/react_as_esm.ts";

// The favicon service is a build setting of the program (the content-security
// policy admits its images); the page reads the same setting, not a copy of it.
function favicon_host(): string {
  if (process.env.VAXEL_CSP_FAVICON_HOST) return process.env.VAXEL_CSP_FAVICON_HOST;
  const settings = readFileSync(new URL("../cmake/settings.cmake", import.meta.url), "utf8");
  const host = settings.match(/set\(VAXEL_CSP_FAVICON_HOST "([^"]+)"/)?.[1];
  if (!host) throw new Error("cmake/settings.cmake names no VAXEL_CSP_FAVICON_HOST");
  return host;
}

// The page is served from vaxel-app://localhost/ and every unknown path falls
// back to index.html, so asset URLs are rooted at "/" rather than relative to
// the current path.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), strip_dev_metadata(), react_as_esm()],
  define: {
    __FAVICON_SERVICE__: JSON.stringify(`https://${favicon_host()}`),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The logo stays a file of its own; nothing is inlined as a data URL.
    assetsInlineLimit: 0,
    // No preload links and no polyfill script: each file is fetched when imported.
    modulePreload: false,
    target: "es2022",
    sourcemap: false,
    // Terser's extra passes leave a smaller page than the bundler's own
    // minifier, once compressed, for a few more seconds of build.
    minify: "terser",
    terserOptions: { module: true, ecma: 2020, compress: { passes: 3 } },
    rolldownOptions: {
      // The payment library makes one component per payment element at load
      // time; only the ones the page renders are kept.
      treeshake: { manualPureFunctions: ["createElementComponent"] },
      output: {
        // The frame's first paint is one file and each screen keeps its own.
        // What several screens share (kit pieces, dialogs, the payment form)
        // comes as one file rather than one small file per piece; the markdown
        // renderer is its own file, fetched only by the screens that show
        // markdown. The small screens built of those shared pieces (home,
        // billing, the overage dialog) come in that same file. Files are
        // stored brotli-compressed one by one, so fewer small files weigh less.
        codeSplitting: {
          groups: [
            { name: "frame", tags: ["$initial"], priority: 3 },
            { name: "markdown", test: /node_modules[\\/](marked|dompurify)[\\/]|src[\\/]markdown[\\/]/, priority: 2 },
            { name: "shared", test: /src[\\/](projects[\\/]HomePage|billing[\\/](BillingPage|OverageDialog))\.tsx$/, priority: 1 },
            { name: "shared", minShareCount: 2, priority: 1 },
          ],
        },
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "build_plugins/**/*.test.ts"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    // Whole screens render in jsdom; a slow or busy machine must not fail them on time alone.
    testTimeout: 20000,
  },
});

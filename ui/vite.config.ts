import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The page is served from vaxel-app://localhost/ and every unknown path falls
// back to index.html, so asset URLs are rooted at "/" rather than relative to
// the current path.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The logo stays a file of its own; nothing is inlined as a data URL.
    assetsInlineLimit: 0,
    // One bundle: no preload helper and no polyfill script.
    modulePreload: false,
    target: "es2022",
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
  },
});

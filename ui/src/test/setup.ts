import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { set_transport } from "../native/ipc";

// jsdom measures nothing; the resizable panels only need the observer to exist.
if (typeof globalThis.ResizeObserver === "undefined") {
  globalThis.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

afterEach(async () => {
  cleanup();
  // Unsubscriptions started by unmounting still go to the test's fake.
  for (let i = 0; i < 5; i++) await Promise.resolve();
  set_transport(null);
  window.localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

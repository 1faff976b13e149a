import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { set_transport } from "../native/ipc";

afterEach(async () => {
  cleanup();
  // Unsubscriptions started by unmounting still go to the test's fake.
  for (let i = 0; i < 5; i++) await Promise.resolve();
  set_transport(null);
  window.localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

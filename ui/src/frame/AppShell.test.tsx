import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { install_fake_native, flush, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import type { HomePageProps } from "./mount_points";

// The home view belongs to another part of the program; here it only shows
// what the shell hands it.
vi.mock("./mount_points", async (importOriginal) => {
  const original = await importOriginal<typeof import("./mount_points")>();
  return {
    ...original,
    HomePage: ({ pinnedUuids, profile }: HomePageProps) => (
      <div data-testid="home">
        pinned:{[...pinnedUuids].join(",")} profile:{profile?.name ?? "none"}
      </div>
    ),
  };
});

const { AppShell } = await import("./AppShell");

async function settle() {
  await act(async () => {
    await flush();
  });
}

async function start(): Promise<FakeNative> {
  const native = install_fake_native();
  render(<AppShell />);
  await settle();
  return native;
}

function gate_state(): string {
  if (screen.queryByText("Checking session…")) return "loading";
  if (screen.queryByRole("heading", { name: "Sign in to Vaxel" })) return "signed-out";
  if (screen.queryByRole("heading", { name: "Waiting for your browser…" })) return "waiting-for-browser";
  if (screen.queryByRole("button", { name: /sidebar$/ })) return "signed-in";
  return "unknown";
}

function error_line(): string | null {
  return document.querySelector("p.error")?.textContent ?? null;
}

type Step =
  | { status: boolean }
  | { status_fails: string }
  | { press: string }
  | { sign_in_fails: string }
  | { changed: boolean }
  | { auth_error: string };

async function run(native: FakeNative, step: Step) {
  await act(async () => {
    if ("status" in step) native.answer("auth_status", { signedIn: step.status, expiresAt: step.status ? 1 : null });
    else if ("status_fails" in step) native.fail("auth_status", step.status_fails);
    else if ("press" in step) fireEvent.click(screen.getByRole("button", { name: step.press }));
    else if ("sign_in_fails" in step) native.fail("start_sign_in", step.sign_in_fails);
    else if ("changed" in step) native.emit("auth:changed", { signedIn: step.changed, expiresAt: null });
    else native.emit("auth:error", step.auth_error);
    await flush();
  });
}

const GATE_CASES: { title: string; steps: Step[]; state: string; error: string | null }[] = [
  { title: "start, nothing answered", steps: [], state: "loading", error: null },
  { title: "status signed out", steps: [{ status: false }], state: "signed-out", error: null },
  { title: "status signed in", steps: [{ status: true }], state: "signed-in", error: null },
  { title: "status fails", steps: [{ status_fails: "credential store unavailable" }], state: "signed-out", error: "credential store unavailable" },
  { title: "sign in pressed", steps: [{ status: false }, { press: "Sign in with browser" }], state: "waiting-for-browser", error: null },
  {
    title: "sign in pressed clears an earlier error",
    steps: [{ status_fails: "boom" }, { press: "Sign in with browser" }],
    state: "waiting-for-browser",
    error: null,
  },
  {
    title: "start_sign_in rejected",
    steps: [{ status: false }, { press: "Sign in with browser" }, { sign_in_fails: "could not open the browser" }],
    state: "signed-out",
    error: "could not open the browser",
  },
  {
    title: "cancel while waiting",
    steps: [{ status: false }, { press: "Sign in with browser" }, { press: "Cancel" }],
    state: "signed-out",
    error: null,
  },
  {
    title: "cancel, then the browser sign-in completes",
    steps: [{ status: false }, { press: "Sign in with browser" }, { press: "Cancel" }, { changed: true }],
    state: "signed-in",
    error: null,
  },
  { title: "auth:changed signed in while loading", steps: [{ changed: true }], state: "signed-in", error: null },
  {
    title: "auth:changed clears the error",
    steps: [{ status_fails: "boom" }, { changed: false }],
    state: "signed-out",
    error: null,
  },
  {
    title: "auth:error while signed in",
    steps: [{ status: true }, { auth_error: "Your session expired. Please sign in again." }],
    state: "signed-out",
    error: "Your session expired. Please sign in again.",
  },
  {
    title: "auth:error while waiting for the browser",
    steps: [{ status: false }, { press: "Sign in with browser" }, { auth_error: "Sign-in failed: state mismatch" }],
    state: "signed-out",
    error: "Sign-in failed: state mismatch",
  },
  {
    title: "auth:changed after auth:error",
    steps: [{ status: true }, { auth_error: "expired" }, { changed: true }],
    state: "signed-in",
    error: null,
  },
];

describe("sign-in gate", () => {
  it.each(GATE_CASES)("$title → $state", async ({ steps, state, error }) => {
    const native = await start();
    for (const step of steps) await run(native, step);
    expect(gate_state()).toBe(state);
    expect(error_line()).toBe(error);
  });

  it("starts by asking the status and subscribing to both auth events", async () => {
    const native = await start();
    expect(native.calls.map((c) => c.name)).toEqual(["auth_status", "plugin:event|listen", "plugin:event|listen"]);
    expect(native.subscriptions.map((s) => s.event)).toEqual(["auth:changed", "auth:error"]);
  });

  it("shows the texts of both panels", async () => {
    const native = await start();
    await run(native, { status: false });
    expect(screen.getByText("Vaxel").className).toBe("wordmark");
    expect(screen.getByText("Desktop").className).toBe("tag");
    expect(
      screen.getByText("Sign-in opens in your browser. You'll be sent back here automatically when it completes."),
    ).toBeTruthy();
    expect(screen.getByText(/New to Vaxel\?/).textContent).toBe("New to Vaxel? Create an account");
    await run(native, { press: "Create an account" });
    expect(native.names()).toContain("open_sign_up");
    await act(async () => native.fail("open_sign_up", "no browser"));
    await settle();
    expect(error_line()).toBe("no browser");
    await run(native, { press: "Sign in with browser" });
    expect(screen.getByText("Finish signing in there, then come back — this window updates itself.")).toBeTruthy();
    await run(native, { press: "Cancel" });
    expect(native.names().filter((n) => n === "sign_out")).toEqual([]);
  });
});

async function sign_in(native: FakeNative, projects = [{ uuid: "u1", name: "Alpha" }, { uuid: "u2", name: "Beta" }]) {
  await run(native, { changed: true });
  await act(async () => {
    native.answer("projects_list", { items: projects });
    native.answer("briefs_list", {
      items: [
        { category: "tech", categoryLabel: "Technology" },
        { category: "energy", categoryLabel: "Energy" },
        { category: "tech", categoryLabel: "Tech & AI" },
        { category: "none" },
      ],
    });
    native.answer("user_profile", { name: "Ann Lee", email: "ann@example.test", avatarUrl: null });
    await flush();
  });
}

function rail(): HTMLElement {
  return screen.getByRole("navigation", { name: "Primary" });
}

describe("signed-in frame", () => {
  it("loads projects, categories and profile once per sign-in", async () => {
    const native = await start();
    await sign_in(native);
    expect(native.calls.filter((c) => ["projects_list", "briefs_list", "user_profile"].includes(c.name))).toEqual([
      { name: "projects_list", args: { limit: 100 } },
      { name: "briefs_list", args: { limit: 50 } },
      { name: "user_profile", args: {} },
    ]);
    const rows = within(rail()).getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent);
    expect(rows).toEqual([
      "Home",
      "Add project",
      "Alpha",
      "Alpha options",
      "Beta",
      "Beta options",
      "Daily Brief",
      "All Stories",
      "Energy",
      "Tech & AI",
    ]);
    // A second signed-in status reloads nothing.
    await run(native, { changed: true });
    expect(native.pending("projects_list") + native.pending("briefs_list") + native.pending("user_profile")).toBe(0);
  });

  it("a primary press on the title strip, not on its button, moves the window", async () => {
    const native = await start();
    await sign_in(native);
    const strip = document.querySelector<HTMLElement>("[data-drag-region]")!;
    const button = within(strip).getByRole("button", { name: /sidebar$/ });
    const presses: [string, Element, number, number][] = [
      ["the strip, primary button", strip, 0, 1],
      ["the spacer in the strip", strip.firstElementChild!, 0, 1],
      ["the strip, secondary button", strip, 2, 0],
      ["the sidebar button", button, 0, 0],
      ["the sidebar button's icon", button.firstElementChild!, 0, 0],
    ];
    for (const [where, target, mouse_button, drags] of presses) {
      native.calls.length = 0;
      fireEvent.mouseDown(target, { button: mouse_button });
      expect(native.calls.filter((c) => c.name === "plugin:window|start_dragging").length, where).toBe(drags);
    }
  });

  it("drops a projects answer that arrives after sign-out", async () => {
    const native = await start();
    await run(native, { changed: true });
    await run(native, { changed: false });
    expect(gate_state()).toBe("signed-out");
    await act(async () => {
      native.answer("projects_list", { items: [{ uuid: "old", name: "Previous person's project" }] });
      native.answer("user_profile", { name: "Previous", email: null, avatarUrl: null });
      native.answer("briefs_list", { items: [{ category: "x", categoryLabel: "Old category" }] });
      await flush();
    });
    await run(native, { changed: true });
    expect(within(rail()).getByText("Loading…")).toBeTruthy();
    expect(screen.queryByText("Previous person's project")).toBeNull();
    expect(screen.queryByText("Old category")).toBeNull();
    expect(screen.getByTestId("home").textContent).toContain("profile:none");
  });

  it("sign-out then sign-in opens at home and keeps pins and the sidebar flag", async () => {
    window.localStorage.setItem("vaxel.rail.pinnedProjects", '["u1"]');
    const native = await start();
    await sign_in(native);
    await act(async () => fireEvent.click(within(rail()).getByRole("button", { name: "Beta" })));
    expect(screen.getByRole("navigation", { name: "Breadcrumb" }).textContent).toBe("Projects/Beta");
    // Sign out through the account menu; the gate follows the native event.
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Ann Lee/ })));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Sign out" })));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(native.names()).toContain("sign_out");
    await act(async () => native.answer("sign_out", null));
    await run(native, { changed: false });
    expect(gate_state()).toBe("signed-out");

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sign in with browser" })));
    await run(native, { changed: true });
    expect(screen.getByRole("navigation", { name: "Breadcrumb" }).textContent).toBe("");
    expect(screen.getByTestId("home").textContent).toContain("pinned:u1");
    expect(within(rail()).getByText("Loading…")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Collapse sidebar" })));
    expect(screen.queryByRole("navigation", { name: "Primary" })).toBeNull();

    await run(native, { changed: false });
    await run(native, { changed: true });
    expect(screen.getByRole("button", { name: "Expand sidebar" })).toBeTruthy();
    expect(screen.queryByRole("navigation", { name: "Primary" })).toBeNull();
    expect(window.localStorage.getItem("vaxel.rail.pinnedProjects")).toBe('["u1"]');
  });

  it("auth:error clears the previous session's data but keeps the view", async () => {
    const native = await start();
    await sign_in(native);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Ann Lee/ })));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Settings" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check session (whoami)" })));
    await act(async () =>
      native.answer("whoami", { orgUuid: "org-ann", workspaceUuid: "ws", scopeKind: "user", canRead: true, canWrite: true }),
    );
    await settle();
    expect(screen.getByText("org-ann")).toBeTruthy();

    await run(native, { auth_error: "Your session expired." });
    expect(gate_state()).toBe("signed-out");
    await run(native, { changed: true });
    // Same view, none of the previous person's data.
    expect(screen.getByRole("heading", { name: "Settings" })).toBeTruthy();
    expect(screen.queryByText("org-ann")).toBeNull();
    expect(screen.queryByText("Ann Lee")).toBeNull();
    expect(within(rail()).getByText("Loading…")).toBeTruthy();
    expect(native.pending("user_profile")).toBe(1);
  });

  it("a session check that outlives its session changes nothing", async () => {
    const native = await start();
    await sign_in(native);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Ann Lee/ })));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Settings" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check session (whoami)" })));
    expect((screen.getByRole("button", { name: "Check session (whoami)" }) as HTMLButtonElement).disabled).toBe(true);
    await run(native, { auth_error: "expired" });
    await act(async () =>
      native.answer("whoami", { orgUuid: "org-ann", workspaceUuid: "ws", scopeKind: "user", canRead: true, canWrite: false }),
    );
    await run(native, { changed: true });
    expect(screen.queryByText("org-ann")).toBeNull();
    expect(screen.queryByText("Scope")).toBeNull();
  });

  it("keeps the error line across views until a session check clears it", async () => {
    const native = await start();
    await sign_in(native);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Ann Lee/ })));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Help" })));
    await act(async () => native.fail("open_help", "no handler for https"));
    await settle();
    expect(error_line()).toBe("no handler for https");
    await act(async () => fireEvent.click(within(rail()).getByRole("button", { name: "Alpha" })));
    expect(error_line()).toBe("no handler for https");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Ann Lee/ })));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Settings" })));
    expect(error_line()).toBe("no handler for https");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check session (whoami)" })));
    expect(error_line()).toBeNull();
    await act(async () => native.fail("whoami", "GET /v1/session returned 401 Unauthorized: expired"));
    await settle();
    expect(error_line()).toBe("GET /v1/session returned 401 Unauthorized: expired");
  });

  it("shows the settings fallbacks and the session answer", async () => {
    const native = await start();
    await run(native, { changed: true });
    await act(async () => {
      native.answer("projects_list", { items: [] });
      native.answer("briefs_list", { items: [] });
      native.fail("user_profile", "userinfo failed");
      await flush();
    });
    expect(within(rail()).getByText("No Projects")).toBeTruthy();
    expect(within(rail()).queryByRole("button", { name: "Add project" })).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Signed in/ })));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Settings" })));
    const values = () => [...document.querySelectorAll(".kv dd")].map((dd) => dd.textContent);
    expect(values()).toEqual(["—", "—"]);
    expect(
      screen.getByText("Tokens live in the OS keychain and refresh silently. Check the live API scope for this session:"),
    ).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check session (whoami)" })));
    await act(async () =>
      native.answer("whoami", { orgUuid: "", workspaceUuid: null, scopeKind: "workspace", canRead: false, canWrite: true }),
    );
    await settle();
    expect(values()).toEqual(["—", "—", "workspace", "", "—", "write"]);
  });

  it("routes views to their crumbs", async () => {
    const native = await start();
    await sign_in(native);
    const crumbs = () => screen.getByRole("navigation", { name: "Breadcrumb" }).textContent;
    await act(async () => fireEvent.click(within(rail()).getByRole("button", { name: "Energy" })));
    expect(crumbs()).toBe("Daily Brief/Energy");
    await act(async () => fireEvent.click(within(rail()).getByRole("button", { name: "All Stories" })));
    expect(crumbs()).toBe("Daily Brief");
    await act(async () => fireEvent.click(within(rail()).getByRole("button", { name: "Add project" })));
    expect(crumbs()).toBe("Projects/Add Project");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Projects" })));
    expect(crumbs()).toBe("Projects");
    expect(native.names()).not.toContain("open_external");
  });
});

describe("odd lists in the frame's replies", () => {
  it.each(ODD_LISTS)("projects and brief desks given $odd leave the frame working", async ({ list, kept }) => {
    const native = await start();
    await run(native, { changed: true });
    await act(async () => {
      native.answer("projects_list", { items: list({ uuid: "u1", name: "Alpha" }) });
      native.answer("briefs_list", { items: list({ category: "tech", categoryLabel: "Technology" }) });
      native.answer("user_profile", { name: "Ann Lee", email: null, avatarUrl: null });
      await flush();
    });
    expect(within(rail()).queryByText("Technology") !== null).toBe(kept);
    if (!kept) {
      expect(within(rail()).getByText("No Projects")).toBeTruthy();
      return;
    }
    // One row: the odd items are left out.
    const rows = within(rail()).getAllByTitle("Project options");
    expect(rows.map((row) => row.getAttribute("aria-label"))).toEqual(["Alpha options"]);
    await act(async () => fireEvent.click(within(rail()).getByRole("button", { name: "Alpha" })));
    expect(screen.getByRole("navigation", { name: "Breadcrumb" }).textContent).toBe("Projects/Alpha");
  });
});

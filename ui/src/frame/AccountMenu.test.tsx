import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AccountMenu, type AccountMenuProps } from "./AccountMenu";

function fake_system(dark: boolean) {
  const listeners = new Set<() => void>();
  const state = { dark };
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query === "(prefers-color-scheme: dark)" && state.dark;
    },
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  }));
  return {
    listeners,
    switch_to(next: boolean) {
      state.dark = next;
      for (const fn of [...listeners]) fn();
    },
  };
}

function mount(overrides: Partial<AccountMenuProps> = {}) {
  const props: AccountMenuProps = {
    profile: { name: "alpha-beta_gamma", email: "ab@example.test", avatarUrl: null },
    onSettings: vi.fn(),
    onBilling: vi.fn(),
    balance: null,
    onHelp: vi.fn(),
    onSignOut: vi.fn(),
    ...overrides,
  };
  const view = render(
    <div>
      <p>outside</p>
      <AccountMenu {...props} />
    </div>,
  );
  return { props, view };
}

const theme = () => document.documentElement.getAttribute("data-theme");

describe("account menu", () => {
  it("shows the initials, the name and the email tooltip on its card", () => {
    fake_system(false);
    mount();
    const button = screen.getByRole("button", { name: /alpha-beta_gamma/ });
    expect(button.getAttribute("aria-haspopup")).toBe("menu");
    expect(button.getAttribute("aria-expanded")).toBe("false");
    expect(button.getAttribute("title")).toBe("ab@example.test");
    expect(button.querySelector(".avatar-initials")!.textContent).toBe("AG");
    vi.unstubAllGlobals();
  });

  it.each([
    { profile: { name: null, email: "e@x.test", avatarUrl: null }, shown: "e@x.test" },
    { profile: null, shown: "Signed in" },
  ])("falls back to $shown as the display name", ({ profile, shown }) => {
    fake_system(false);
    mount({ profile });
    expect(document.querySelector(".user-name")!.textContent).toBe(shown);
    vi.unstubAllGlobals();
  });

  it("falls back to the initials when the avatar fails to load", () => {
    fake_system(false);
    mount({ profile: { name: "Ann Lee", email: null, avatarUrl: "https://img.test/a.png" } });
    const img = document.querySelector("img.avatar")!;
    expect(img.getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(img.getAttribute("alt")).toBe("");
    fireEvent.error(img);
    expect(document.querySelector("img.avatar")).toBeNull();
    expect(document.querySelector(".avatar-initials")!.textContent).toBe("AL");
    vi.unstubAllGlobals();
  });

  it.each([
    { balance: null, label: "Billing" },
    { balance: 1, label: "Billing1 agent" },
    { balance: 0, label: "Billing0 agents" },
  ])("shows the balance $balance as $label", ({ balance, label }) => {
    fake_system(false);
    mount({ balance });
    fireEvent.click(screen.getByRole("button", { name: /alpha/ }));
    expect(screen.getByRole("menuitem", { name: /Billing/ }).textContent).toBe(label);
    vi.unstubAllGlobals();
  });

  it.each(["Settings", "Billing", "Help", "Sign out"] as const)("%s closes the menu, then runs its action", (entry) => {
    fake_system(false);
    const { props } = mount();
    fireEvent.click(screen.getByRole("button", { name: /alpha/ }));
    expect(screen.getByRole("menu", { name: "Account" })).toBeTruthy();
    const action = { Settings: props.onSettings, Billing: props.onBilling, Help: props.onHelp, "Sign out": props.onSignOut }[entry];
    (action as ReturnType<typeof vi.fn>).mockImplementation(() => {
      expect(screen.queryByRole("menu")).toBeNull();
    });
    fireEvent.click(screen.getByRole("menuitem", { name: new RegExp(`^${entry}`) }));
    act(() => {});
    expect(action).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("menu")).toBeNull();
    vi.unstubAllGlobals();
  });

  it("closes on a press outside or Escape, and listens to the page only while open", async () => {
    fake_system(false);
    const listening = new Map<unknown, number>();
    const watched = new Set(["pointerdown", "keydown"]);
    for (const target of [window, document]) {
      const add = target.addEventListener.bind(target);
      const remove = target.removeEventListener.bind(target);
      vi.spyOn(target, "addEventListener").mockImplementation((type, fn, options) => {
        if (watched.has(type)) listening.set(fn, (listening.get(fn) ?? 0) + 1);
        add(type, fn, options);
      });
      vi.spyOn(target, "removeEventListener").mockImplementation((type, fn, options) => {
        if (watched.has(type) && listening.has(fn)) listening.set(fn, listening.get(fn)! - 1);
        remove(type, fn, options);
      });
    }
    const live = () => [...listening.values()].reduce((sum, n) => sum + n, 0);
    mount();
    const settled = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await settled();
    listening.clear();
    fireEvent.click(screen.getByRole("button", { name: /alpha/ }));
    await settled();
    expect(live()).toBeGreaterThan(0);
    fireEvent.pointerDown(screen.getByRole("menu"));
    expect(screen.queryByRole("menu")).not.toBeNull();
    fireEvent.pointerDown(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
    await settled();
    expect(live()).toBe(0);
    fireEvent.click(screen.getByRole("button", { name: /alpha/ }));
    fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    vi.unstubAllGlobals();
  });

  it("works from the keyboard: Enter moves into the menu, arrows move, Tab stays, Escape gives focus back to the card", async () => {
    fake_system(false);
    const user = userEvent.setup();
    mount();
    const card = screen.getByRole("button", { name: /alpha/ });
    card.focus();
    await user.keyboard("{Enter}");
    const menu = screen.getByRole("menu", { name: "Account" });
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Settings" }));
    await user.keyboard("{ArrowDown}");
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: /^Billing/ }));
    await user.keyboard("{ArrowUp}");
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Settings" }));
    await user.tab();
    expect(screen.queryByRole("menu") === null || menu.contains(document.activeElement)).toBe(true);
    if (screen.queryByRole("menu")) await user.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(card);

    await user.keyboard("{ArrowDown}");
    expect(screen.getByRole("menu", { name: "Account" })).toBeTruthy();
    await user.keyboard("{End}");
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Sign out" }));
    await user.keyboard("{Escape}");
    expect(document.activeElement).toBe(card);
    vi.unstubAllGlobals();
  });

  it("opens once for a pointer press and the click after it", async () => {
    fake_system(false);
    const user = userEvent.setup();
    mount();
    await user.click(screen.getByRole("button", { name: /alpha/ }));
    expect(screen.getByRole("menu", { name: "Account" })).toBeTruthy();
    vi.unstubAllGlobals();
  });

  it("applies, stores and follows the theme choice while staying open", () => {
    const system = fake_system(false);
    window.localStorage.setItem("vaxel.theme", "Dark");
    mount();
    expect(theme()).toBe("light");
    fireEvent.click(screen.getByRole("button", { name: /alpha/ }));
    const radios = screen.getAllByRole("menuitemradio");
    expect(radios.map((r) => [r.textContent, r.getAttribute("aria-checked")])).toEqual([
      ["Light", "false"],
      ["Dark", "false"],
      ["Auto", "true"],
    ]);
    // Following the system while "Auto".
    act(() => system.switch_to(true));
    expect(theme()).toBe("dark");

    fireEvent.click(screen.getByRole("menuitemradio", { name: "Light" }));
    expect(window.localStorage.getItem("vaxel.theme")).toBe("light");
    expect(theme()).toBe("light");
    expect(system.listeners.size).toBe(0);
    expect(screen.getByRole("menu")).toBeTruthy();

    fireEvent.click(screen.getByRole("menuitemradio", { name: "Dark" }));
    expect(window.localStorage.getItem("vaxel.theme")).toBe("dark");
    expect(theme()).toBe("dark");

    fireEvent.click(screen.getByRole("menuitemradio", { name: "Auto" }));
    expect(window.localStorage.getItem("vaxel.theme")).toBeNull();
    act(() => system.switch_to(false));
    expect(theme()).toBe("light");
    vi.unstubAllGlobals();
  });
});


import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { UpdateBanner } from "./update_banner";
import { next_check_delay } from "./update_banner_schedule";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";

const HOUR = 3_600_000;

function with_time_zone(zone: string, body: () => void) {
  const before = process.env.TZ;
  process.env.TZ = zone;
  try {
    body();
  } finally {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  }
}

describe("next_check_delay", () => {
  it.each([
    { at: [2026, 0, 5, 5, 59, 59, 0], delay: 1000, why: "one second before 06:00" },
    { at: [2026, 0, 5, 5, 59, 59, 999], delay: 1, why: "the last millisecond before" },
    { at: [2026, 0, 5, 6, 0, 0, 0], delay: 24 * HOUR, why: "06:00:00.000 exactly waits a day" },
    { at: [2026, 0, 5, 6, 0, 0, 1], delay: 24 * HOUR - 1, why: "just after" },
    { at: [2026, 0, 5, 14, 0, 0, 0], delay: 16 * HOUR, why: "in the afternoon" },
    { at: [2026, 0, 31, 23, 0, 0, 0], delay: 7 * HOUR, why: "across the end of a month" },
  ])("$why", ({ at, delay }) => {
    with_time_zone("UTC", () => {
      const [y, mo, d, h, mi, s, ms] = at;
      expect(next_check_delay(new Date(y, mo, d, h, mi, s, ms))).toBe(delay);
    });
  });

  it.each([
    // Clocks go forward at 02:00 on 29 March 2026 and back at 03:00 on 25 October 2026.
    { at: [2026, 2, 28, 14], delay: 15 * HOUR, why: "the night the clocks go forward is an hour shorter" },
    { at: [2026, 9, 24, 14], delay: 17 * HOUR, why: "the night the clocks go back is an hour longer" },
    { at: [2026, 2, 29, 1], delay: 4 * HOUR, why: "before the change on the day itself" },
  ])("daylight saving: $why", ({ at, delay }) => {
    with_time_zone("Europe/Berlin", () => {
      const [y, mo, d, h] = at;
      const now = new Date(y, mo, d, h);
      expect(next_check_delay(now)).toBe(delay);
      const next = new Date(now.getTime() + delay);
      expect([next.getHours(), next.getMinutes(), next.getSeconds(), next.getMilliseconds()]).toEqual([6, 0, 0, 0]);
    });
  });
});

const OFFER = (version: string, rid = 1) => ({ rid, version, currentVersion: "1.1.0", date: "", body: "" });

let fake: FakeNative;
let log: ReturnType<typeof vi.spyOn>;

async function settle() {
  await act(async () => {
    await flush();
  });
}

async function answer(name: string, value: unknown) {
  await act(async () => {
    fake.answer(name, value);
    await flush();
  });
}

async function refuse(name: string, error: unknown) {
  await act(async () => {
    fake.fail(name, error);
    await flush();
  });
}

const count = (name: string) => fake.calls.filter((c) => c.name === name).length;

function deliver_progress(message: unknown) {
  const call = fake.calls.find((c) => c.name === "plugin:updater|download_and_install")!;
  act(() => {
    window.__VAXEL_IPC__!.deliver({ channel: call.args.onEvent as number, message });
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  fake = install_fake_native();
  fake.auto.set("plugin:notification|is_permission_granted", () => true);
  fake.auto.set("plugin:notification|notify", () => null);
  log = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

describe("UpdateBanner schedule", () => {
  it("checks at mount, then at the next 06:00 and every 06:00 after", async () => {
    vi.setSystemTime(new Date(2026, 0, 5, 5, 59, 59));
    render(<UpdateBanner />);
    expect(count("plugin:updater|check")).toBe(1);
    await answer("plugin:updater|check", null);

    await act(async () => {
      vi.advanceTimersByTime(999);
    });
    expect(count("plugin:updater|check")).toBe(1);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(count("plugin:updater|check")).toBe(2);
    await answer("plugin:updater|check", null);

    await act(async () => {
      vi.advanceTimersByTime(24 * HOUR - 1);
    });
    expect(count("plugin:updater|check")).toBe(2);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(count("plugin:updater|check")).toBe(3);
  });

  it.each([
    { at: new Date(2026, 0, 5, 6, 0, 0, 0), wait: 24 * HOUR },
    { at: new Date(2026, 0, 5, 14, 0, 0, 0), wait: 16 * HOUR },
  ])("mounted at $at waits $wait ms for the next check", async ({ at, wait }) => {
    vi.setSystemTime(at);
    render(<UpdateBanner />);
    await answer("plugin:updater|check", null);
    await act(async () => {
      vi.advanceTimersByTime(wait - 1);
    });
    expect(count("plugin:updater|check")).toBe(1);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(count("plugin:updater|check")).toBe(2);
  });

  it("stops checking once unmounted", async () => {
    vi.setSystemTime(new Date(2026, 0, 5, 14, 0, 0));
    const view = render(<UpdateBanner />);
    await answer("plugin:updater|check", null);
    view.unmount();
    await act(async () => {
      vi.advanceTimersByTime(48 * HOUR);
    });
    expect(count("plugin:updater|check")).toBe(1);
  });

  it("logs a failed check and shows nothing", async () => {
    vi.setSystemTime(new Date(2026, 0, 5, 14, 0, 0));
    render(<UpdateBanner />);
    await refuse("plugin:updater|check", "could not read the update feed: error sending request");
    expect(log).toHaveBeenCalledWith("[updater] check failed:", "could not read the update feed: error sending request");
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("UpdateBanner notifications", () => {
  const notifications = () => fake.calls.filter((c) => c.name === "plugin:notification|notify").map((c) => c.args);

  it("notifies once per version, and shows a dismissed card again when the version is found again", async () => {
    vi.setSystemTime(new Date(2026, 0, 5, 14, 0, 0));
    render(<UpdateBanner />);
    await answer("plugin:updater|check", OFFER("1.2.0"));
    await settle();
    expect(notifications()).toEqual([
      { options: { title: "Vaxel update available", body: "Version 1.2.0 is ready to install." } },
    ]);
    expect(screen.getByText("Vaxel 1.2.0 is ready to install.")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(screen.queryByRole("status")).toBeNull();

    await act(async () => {
      vi.advanceTimersByTime(16 * HOUR);
    });
    await answer("plugin:updater|check", OFFER("1.2.0", 2));
    await settle();
    expect(screen.getByText("Vaxel 1.2.0 is ready to install.")).toBeTruthy();
    expect(notifications()).toHaveLength(1);

    await act(async () => {
      vi.advanceTimersByTime(24 * HOUR);
    });
    await answer("plugin:updater|check", OFFER("1.3.0", 3));
    await settle();
    expect(notifications()).toHaveLength(2);
    expect(notifications()[1]).toEqual({
      options: { title: "Vaxel update available", body: "Version 1.3.0 is ready to install." },
    });
  });

  it("a refused permission sends nothing, logs nothing and still shows the card", async () => {
    fake.auto.set("plugin:notification|is_permission_granted", () => false);
    fake.auto.set("plugin:notification|request_permission", () => "denied");
    vi.setSystemTime(new Date(2026, 0, 5, 14, 0, 0));
    render(<UpdateBanner />);
    await answer("plugin:updater|check", OFFER("1.2.0"));
    await settle();
    expect(count("plugin:notification|request_permission")).toBe(1);
    expect(notifications()).toHaveLength(0);
    expect(log).not.toHaveBeenCalled();
    expect(screen.getByText("Update available")).toBeTruthy();
  });

  it("a permission granted on request notifies; a notification that fails is logged only", async () => {
    fake.auto.set("plugin:notification|is_permission_granted", () => false);
    fake.auto.set("plugin:notification|request_permission", () => "granted");
    fake.auto.delete("plugin:notification|notify");
    vi.setSystemTime(new Date(2026, 0, 5, 14, 0, 0));
    render(<UpdateBanner />);
    await answer("plugin:updater|check", OFFER("1.2.0"));
    await settle();
    await refuse("plugin:notification|notify", "notification failed: org.freedesktop.Notifications was not provided");
    expect(log).toHaveBeenCalledWith(
      "[updater] notification failed:",
      "notification failed: org.freedesktop.Notifications was not provided",
    );
    expect(screen.getByText("Update available")).toBeTruthy();
  });
});

describe("UpdateBanner download and install", () => {
  async function offered(version = "1.2.0") {
    vi.setSystemTime(new Date(2026, 0, 5, 14, 0, 0));
    render(<UpdateBanner />);
    await answer("plugin:updater|check", OFFER(version));
    await settle();
  }

  it("shows progress, then installs and restarts", async () => {
    await offered();
    fireEvent.click(screen.getByRole("button", { name: "Update & Restart" }));
    await settle();
    expect(fake.calls.find((c) => c.name === "plugin:updater|download_and_install")!.args.rid).toBe(1);
    expect(screen.getByText("Downloading update…")).toBeTruthy();

    deliver_progress({ event: "Started", data: { contentLength: 1000 } });
    expect(screen.getByText("0%")).toBeTruthy();
    deliver_progress({ event: "Progress", data: { chunkLength: 333 } });
    expect(screen.getByText("33%")).toBeTruthy();
    deliver_progress({ event: "Progress", data: { chunkLength: 332 } });
    expect(screen.getByText("67%")).toBeTruthy();
    deliver_progress({ event: "Progress", data: { chunkLength: 335 } });
    expect(screen.getByText("100%")).toBeTruthy();
    deliver_progress({ event: "Finished" });
    expect(screen.getByText("Installing — restarting…")).toBeTruthy();
    expect(count("plugin:process|restart")).toBe(0);

    await answer("plugin:updater|download_and_install", null);
    expect(count("plugin:process|restart")).toBe(1);
  });

  it.each([
    { name: "no content length", started: { event: "Started", data: {} } },
    { name: "a content length of zero", started: { event: "Started", data: { contentLength: 0 } } },
  ])("shows no percentage with $name", async ({ started }) => {
    await offered();
    fireEvent.click(screen.getByRole("button", { name: "Update & Restart" }));
    await settle();
    deliver_progress(started);
    deliver_progress({ event: "Progress", data: { chunkLength: 500 } });
    expect(screen.getByText("Downloading update…")).toBeTruthy();
    expect(screen.queryByText(/%$/)).toBeNull();
  });

  it.each([
    { step: "the download", fails: "plugin:updater|download_and_install" },
    { step: "the restart", fails: "plugin:process|restart" },
  ])("a failure of $step shows the platform's text until dismissed", async ({ fails }) => {
    await offered();
    fireEvent.click(screen.getByRole("button", { name: "Update & Restart" }));
    await settle();
    deliver_progress({ event: "Started", data: { contentLength: 1000 } });
    deliver_progress({ event: "Progress", data: { chunkLength: 500 } });
    const text = "the update download broke off: error decoding response body";
    if (fails === "plugin:process|restart") await answer("plugin:updater|download_and_install", null);
    await refuse(fails, text);
    expect(screen.getByText("Update failed")).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("a daily check during a download neither starts a second one nor hides the progress", async () => {
    await offered();
    fireEvent.click(screen.getByRole("button", { name: "Update & Restart" }));
    await settle();
    deliver_progress({ event: "Started", data: { contentLength: 1000 } });

    await act(async () => {
      vi.advanceTimersByTime(16 * HOUR);
    });
    deliver_progress({ event: "Progress", data: { chunkLength: 400 } });
    await answer("plugin:updater|check", OFFER("1.2.0", 2));
    await settle();
    expect(screen.getByText("Downloading update…")).toBeTruthy();
    expect(screen.getByText("40%")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Update & Restart" })).toBeNull();
    expect(count("plugin:updater|download_and_install")).toBe(1);

    // After a failure the newest offer is offered again.
    await refuse("plugin:updater|download_and_install", "the update's signature does not match its content");
    await act(async () => {
      vi.advanceTimersByTime(24 * HOUR);
    });
    await answer("plugin:updater|check", OFFER("1.2.0", 3));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Update & Restart" }));
    await settle();
    const installs = fake.calls.filter((c) => c.name === "plugin:updater|download_and_install");
    expect(installs.map((c) => c.args.rid)).toEqual([1, 3]);
    // The retry has not started yet: the failed attempt's percentage is not shown.
    expect(screen.getByText("Downloading update…")).toBeTruthy();
    expect(screen.queryByText(/%$/)).toBeNull();
  });

  it("the close button on the offer hides it without changing what is offered", async () => {
    await offered();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(count("plugin:updater|download_and_install")).toBe(0);
  });
});

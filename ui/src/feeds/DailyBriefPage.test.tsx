import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { install_fake_native, flush, type FakeNative } from "../test/fake_native";
import { ODD_LISTS } from "../test/odd_lists";
import { handle_link_click } from "../frame/external_links";
import type { BriefItem } from "../native/records";
import { DailyBriefPage } from "./DailyBriefPage";

const ITEMS: BriefItem[] = [
  { title: "Ports reopen", category: "shipping", categoryLabel: "Shipping", date: "2026-12-14", excerpt: "Quays clear", body: "Full **story** [more](/briefs/ports)" },
  { title: null, category: "energy", categoryLabel: "Energy", date: "2026-12-14", body: "" },
  { title: "Rates hold", category: "shipping", categoryLabel: "Shipping", date: "2026-12-13", body: "<img src=x onerror=alert(1)><script>alert(2)</script>Kept" },
];

async function settle() {
  await act(async () => {
    await flush();
  });
}

async function show(category = "all", items: unknown = { items: ITEMS }) {
  const native = install_fake_native();
  const view = render(<DailyBriefPage category={category} />);
  await settle();
  native.answer("briefs_list", items);
  await settle();
  return { native, view };
}

const card = (title: string) => screen.getByRole("button", { name: new RegExp(title) });
const reads = (native: FakeNative) => native.calls.filter((c) => c.name === "briefs_mark_read").map((c) => c.args);

describe("the daily brief", () => {
  it.each(ODD_LISTS)("a feed given $odd shows the stories that are objects", async ({ list, kept }) => {
    await show("all", { items: list(ITEMS[0]) });
    // One day, one story: the odd items make no story of their own.
    expect(document.querySelectorAll(".brief-day").length).toBe(kept ? 1 : 0);
    expect(document.querySelectorAll(".brief-day [aria-expanded]").length).toBe(kept ? 1 : 0);
    expect(screen.queryByText("No brief items in this desk yet.") === null).toBe(kept);
  });

  it("reads the feed once with limit 50 and groups the stories by day", async () => {
    const { native } = await show();
    expect(native.calls).toEqual([{ name: "briefs_list", args: { limit: 50 } }]);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Daily Brief");
    expect(screen.getByText("Sourced, cross-checked stories from Vaxel’s daily research desks.")).toBeTruthy();
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toHaveLength(2);
    expect(card("Untitled")).toBeTruthy();
  });

  it("a desk filters the same list: no call, an open card stays open", async () => {
    const { native, view } = await show();
    fireEvent.click(card("Ports reopen"));
    view.rerender(<DailyBriefPage category="shipping" />);
    await settle();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Shipping");
    expect(screen.getByText("Stories from this desk, sourced and cross-checked.")).toBeTruthy();
    expect(screen.queryByText("Untitled")).toBeNull();
    view.rerender(<DailyBriefPage category="all" />);
    await settle();
    expect(card("Ports reopen").getAttribute("aria-expanded")).toBe("true");
    expect(native.names()).toEqual(["briefs_list", "briefs_mark_read"]);
  });

  it("a desk not among the stories is headed Daily Brief and shows none", async () => {
    await show("weather");
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Daily Brief");
    expect(screen.getByText("No brief items in this desk yet.")).toBeTruthy();
  });

  it("reports a story read once per visit, at its first expansion", async () => {
    const { native, view } = await show();
    const ports = card("Ports reopen");
    fireEvent.click(ports);
    fireEvent.click(ports);
    fireEvent.click(ports);
    expect(ports.getAttribute("aria-expanded")).toBe("true");
    expect(reads(native)).toEqual([{ title: "Ports reopen", category: "shipping" }]);
    view.unmount();

    const again = await show();
    fireEvent.click(card("Ports reopen"));
    expect(reads(again.native)).toEqual([{ title: "Ports reopen", category: "shipping" }]);
  });

  it("a story without title or body is shown and reported as Untitled", async () => {
    const { native } = await show();
    fireEvent.click(card("Untitled"));
    expect(screen.getByText("No full story for this item.")).toBeTruthy();
    expect(reads(native)).toEqual([{ title: "Untitled", category: "energy" }]);
  });

  it("a body is sanitised, and its relative link opens nothing", async () => {
    const { native } = await show();
    fireEvent.click(card("Rates hold"));
    fireEvent.click(card("Ports reopen"));
    const bodies = document.querySelectorAll(".brief-body");
    expect(document.querySelector(".brief-body img")?.getAttribute("onerror")).toBeNull();
    expect(document.querySelector(".brief-body script")).toBeNull();
    expect([...bodies].map((b) => b.textContent?.trim())).toContain("Kept");

    document.addEventListener("click", handle_link_click);
    const link = screen.getByRole("link", { name: "more" });
    const click = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    link.dispatchEvent(click);
    document.removeEventListener("click", handle_link_click);
    expect(click.defaultPrevented).toBe(true);
    expect(native.names()).toEqual(["briefs_list", "briefs_mark_read", "briefs_mark_read"]);
  });

  it.each([{ answer: null }, { answer: {} }, { answer: { items: "none" } }])(
    "a reply without a list ($answer) shows an empty brief",
    async ({ answer }) => {
      await show("all", answer);
      expect(screen.getByText("No brief items in this desk yet.")).toBeTruthy();
    },
  );

  it("a failed read shows only the heading, its line and the error", async () => {
    const native = install_fake_native();
    render(<DailyBriefPage category="all" />);
    await settle();
    native.fail("briefs_list", "/v1/briefs/list returned 500 Internal Server Error: down");
    await settle();
    expect(screen.getByText("/v1/briefs/list returned 500 Internal Server Error: down")).toBeTruthy();
    expect(screen.queryByText("Loading today's brief…")).toBeNull();
    expect(screen.queryAllByRole("button")).toEqual([]);
  });

  it("the first visit's answer arriving during the second is ignored", async () => {
    const native = install_fake_native();
    const first = render(<DailyBriefPage category="all" />);
    await settle();
    first.unmount();
    render(<DailyBriefPage category="all" />);
    await settle();
    expect(screen.getByText("Loading today's brief…")).toBeTruthy();
    native.answer("briefs_list", { items: [{ title: "Stale", date: "2026-12-01" }] });
    await settle();
    expect(screen.queryByText("Stale")).toBeNull();
    native.answer("briefs_list", { items: ITEMS });
    await settle();
    expect(card("Ports reopen")).toBeTruthy();
  });
});

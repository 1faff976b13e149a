import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { CitationPreview } from "./CitationPreview";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";

const cite = (index: number, label: string, href?: string) =>
  `<a ${href === undefined ? "" : `href="${href}"`} data-citation="" data-index="${index}" data-label="${label}">${label}</a>`;

const HTML = [
  `<p>Growth ${cite(1, "Annual report", "https://www.example.test/annual")}`,
  `margins ${cite(2, "Credit note", "https://rating.example.test/note")}`,
  `register ${cite(3, "COMPANY DATABASE", "https://db.example.test/x")}`,
  `feed ${cite(4, "national business register", "https://register.example.test/")}`,
  `bare ${cite(5, "Interview")}`,
  `local ${cite(6, "Local page", "/pages/relative")}`,
  `plain <a href="https://plain.example.test/">plain</a></p>`,
].join(" ");

const preview = (fields: Partial<Record<"title" | "description" | "note", string>>) => ({
  url: "",
  host: "",
  title: null,
  description: null,
  site_name: null,
  note: null,
  ...fields,
});

function citation(label: string) {
  return document.querySelector<HTMLAnchorElement>(`a[data-label="${label}"]`)!;
}

/** Clicks like a person: the popover's outside-press handling sees the pointer first. */
function click(element: Element) {
  fireEvent.pointerDown(element);
  return fireEvent.click(element);
}

async function answer(native: FakeNative, value: unknown, ok = true) {
  await act(async () => {
    if (ok) native.answer("link_preview", value);
    else native.fail("link_preview", value);
    await flush();
  });
}

const popover = () => document.querySelector('[data-slot="citation-preview"]');
const opened = () => Array.from(document.querySelectorAll("a[data-open]")).map((a) => a.getAttribute("data-label"));

function setup(props: Partial<Parameters<typeof CitationPreview>[0]> = {}) {
  const native = install_fake_native();
  render(<CitationPreview html={HTML} datafeedLabel="National business register" {...props} />);
  return native;
}

describe("a web page citation", () => {
  it("shows the label, the host and the page's preview", async () => {
    const native = setup();
    expect(click(citation("Annual report"))).toBe(false);
    expect(native.calls).toEqual([{ name: "link_preview", args: { url: "https://www.example.test/annual" } }]);
    expect(screen.getByText("Reading the page…")).toBeTruthy();
    expect(popover()!.querySelector('[data-slot="citation-host"]')!.textContent).toBe("example.test");
    expect(opened()).toEqual(["Annual report"]);
    await answer(native, preview({ title: "AR 2023", description: "Revenue grew." }));
    expect(screen.getByText("AR 2023")).toBeTruthy();
    expect(screen.getByText("Revenue grew.")).toBeTruthy();
  });

  it.each([
    { reply: preview({ title: "Annual report" }), shown: [] },
    { reply: preview({ title: "Annual report", description: "D" }), shown: ["D"] },
    { reply: preview({ note: "The site responded 404." }), shown: ["The site responded 404."] },
    { reply: preview({}), shown: ["No preview available for this page."] },
    { reply: "request failed", failed: true, shown: ["No preview available for this page."] },
    { reply: preview({ title: '<img src=x onerror="alert(1)">', description: "a &lt; b" }), shown: ['<img src=x onerror="alert(1)">', "a &lt; b"] },
  ])("a reply $reply shows $shown", async ({ reply, failed, shown }) => {
    const native = setup();
    click(citation("Annual report"));
    await answer(native, reply, !failed);
    const between = Array.from(popover()!.querySelectorAll("p"))
      .slice(2)
      .map((p) => p.textContent);
    expect(between).toEqual(shown);
    expect(popover()!.querySelector("img")).toBeNull();
  });

  it("a slow first preview never replaces the second citation's", async () => {
    const native = setup();
    click(citation("Annual report"));
    click(citation("Credit note"));
    expect(opened()).toEqual(["Credit note"]);
    // Replies come back in the order the calls were made: the first is dropped.
    await answer(native, preview({ title: "First" }));
    expect(screen.getByText("Reading the page…")).toBeTruthy();
    await answer(native, preview({ title: "Second" }));
    expect(screen.queryByText("First")).toBeNull();
    expect(screen.getByText("Second")).toBeTruthy();
  });

  it("a citation without a target forgets the previous preview and fetches nothing", async () => {
    const native = setup();
    click(citation("Annual report"));
    await answer(native, preview({ title: "Old title" }));
    click(citation("Credit note"));
    click(citation("Interview"));
    expect(native.pending("link_preview")).toBe(1);
    await answer(native, preview({ title: "Late" }));
    expect(screen.queryByText("Old title")).toBeNull();
    expect(screen.queryByText("Reading the page…")).toBeNull();
    expect(screen.getByText("No preview available for this page.")).toBeTruthy();
    expect(popover()!.querySelector('[data-slot="citation-host"]')!.textContent).toBe("");
  });

  it("a relative target is stopped and asked for as written", async () => {
    const native = setup();
    expect(click(citation("Local page"))).toBe(false);
    expect(native.calls.at(-1)).toEqual({ name: "link_preview", args: { url: "/pages/relative" } });
    expect(popover()!.querySelector('[data-slot="citation-host"]')!.textContent).toBe("/pages/relative");
  });

  it("Open in browser hands the address over without waiting and closes", async () => {
    const native = setup();
    click(citation("Credit note"));
    fireEvent.click(screen.getByRole("button", { name: "Open in browser" }));
    expect(native.calls.at(-1)).toEqual({ name: "open_external", args: { url: "https://rating.example.test/note" } });
    expect(popover()).toBeNull();
    expect(opened()).toEqual([]);
    await act(async () => {
      native.fail("open_external", "scheme refused");
      native.answer("link_preview", preview({}));
      await flush();
    });
    expect(popover()).toBeNull();
  });

  it("Open in browser without a target only closes", () => {
    const native = setup();
    click(citation("Interview"));
    fireEvent.click(screen.getByRole("button", { name: "Open in browser" }));
    expect(native.calls).toEqual([]);
    expect(popover()).toBeNull();
  });

  it.each(["Escape", "outside"])("closing by %s unmarks every citation", async (how) => {
    setup();
    click(citation("Credit note"));
    // The popover starts listening for outside presses a moment after it opens.
    await act(() => new Promise((resolve) => setTimeout(resolve, 1)));
    if (how === "Escape") fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    else await userEvent.click(document.body);
    expect(popover()).toBeNull();
    expect(opened()).toEqual([]);
  });

  it("a plain link is left alone", () => {
    const native = setup();
    const plain = document.querySelector<HTMLAnchorElement>('a[href="https://plain.example.test/"]')!;
    expect(fireEvent.click(plain)).toBe(true);
    expect(native.calls).toEqual([]);
    expect(popover()).toBeNull();
  });
});

describe("a company database citation", () => {
  it.each(["COMPANY DATABASE", "national business register"])("%s explains the record and fetches nothing", (label) => {
    const onOpenDatafeed = vi.fn();
    const native = setup({ onOpenDatafeed });
    click(citation(label));
    expect(native.calls).toEqual([]);
    expect(screen.getByText("Company database record")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Open in browser" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show the entity record" }));
    expect(onOpenDatafeed).toHaveBeenCalledOnce();
    expect(popover()).toBeNull();
    expect(opened()).toEqual([]);
  });

  it("without an action it offers no button", () => {
    setup();
    click(citation("COMPANY DATABASE"));
    expect(popover()!.querySelectorAll("button")).toHaveLength(0);
  });
});

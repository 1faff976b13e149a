import { describe, expect, it } from "vitest";
import DOMPurify from "dompurify";
import { render_brief_body, render_markdown, separate_bold_leads } from "./render_markdown";

function dom(html: string): HTMLElement {
  const el = document.createElement("div");
  el.innerHTML = html;
  return el;
}

describe("bold leads", () => {
  it.each([
    { text: "**Revenue**Grew 12 %", out: "**Revenue**\nGrew 12 %" },
    { text: "**Revenue** grew", out: "**Revenue** grew" },
    { text: "Up **Revenue**grew", out: "Up **Revenue**grew" },
    { text: "**Revenue**.", out: "**Revenue**." },
    { text: "**Revenue**", out: "**Revenue**" },
    { text: "12. **Margin**Fell", out: "12. **Margin**\nFell" },
    { text: "- **Cash**7bn", out: "- **Cash**\n7bn" },
    { text: "\t* **Debt**Low", out: "\t* **Debt**\nLow" },
    { text: "**a*b**c", out: "**a*b**c" },
    { text: "intro\n**One**two\n**Three**four", out: "intro\n**One**\ntwo\n**Three**\nfour" },
    { text: "-**Tight**x", out: "-**Tight**x" },
    { text: "**Über**x", out: "**Über**\nx" },
    { text: "**Rev**é", out: "**Rev**é" },
  ])("$text", ({ text, out }) => {
    expect(separate_bold_leads(text)).toBe(out);
  });

  it("shows the lead on its own line, and as a space with breaks off", () => {
    expect(render_markdown("**Revenue**Grew 12 %")).toBe("<p><strong>Revenue</strong><br>Grew 12 %</p>\n");
    const tight = dom(render_markdown("**Revenue**Grew 12 %", { breaks: false }));
    expect(tight.querySelector("br")).toBeNull();
    expect(tight.textContent).toBe("Revenue\nGrew 12 %\n");
  });

  it("keeps a numbered item's marker and one item", () => {
    const el = dom(render_markdown("12. **Margin**Fell sharply"));
    const items = el.querySelectorAll("ol > li");
    expect(items).toHaveLength(1);
    expect(el.querySelector("ol")!.getAttribute("start")).toBe("12");
    expect(items[0].innerHTML).toBe("<strong>Margin</strong><br>Fell sharply");
  });
});

describe("citation chips", () => {
  it.each([
    { md: "[3 • Annual report](https://a.test/r)", index: "3", label: "Annual report" },
    { md: "[ 7 — Company filing ](https://a.test/f)", index: "7", label: "Company filing" },
    { md: "[12-Q2 deck](https://a.test/d)", index: "12", label: "Q2 deck" },
    { md: "[4 – *Styled* label](https://a.test/s)", index: "4", label: "Styled label" },
    { md: "[5•x](https://a.test/x)", index: "5", label: "x" },
  ])("$md becomes chip $index / $label", ({ md, index, label }) => {
    const link = dom(render_markdown(md)).querySelector("a")!;
    expect(link.hasAttribute("data-citation")).toBe(true);
    expect(link.getAttribute("data-citation")).toBe("");
    expect(link.getAttribute("data-index")).toBe(index);
    expect(link.getAttribute("data-label")).toBe(label);
    expect(link.textContent).toBe(label);
    expect(link.children).toHaveLength(0);
    expect(link.getAttribute("href")).toMatch(/^https:\/\/a\.test\//);
  });

  it.each([
    { md: "[Annual report 3](https://a.test/r)" },
    { md: "[3 Annual report](https://a.test/r)" },
    { md: "[3 • ](https://a.test/r)" },
    { md: "[Item 3 • x](https://a.test/r)" },
  ])("$md stays an ordinary link", ({ md }) => {
    const link = dom(render_markdown(md)).querySelector("a")!;
    expect(link.hasAttribute("data-citation")).toBe(false);
  });

  it("a label broken over two lines is not a chip", () => {
    const link = dom(render_markdown("[3 • Annual\nreport](https://a.test/r)", { breaks: false })).querySelector("a")!;
    expect(link.hasAttribute("data-citation")).toBe(false);
  });

  it("a label that tries to inject markup stays text", () => {
    const md = '[1 • &lt;img src=x onerror="alert(1)"&gt;" data-x="y](https://a.test/r)';
    const el = dom(render_markdown(md));
    const link = el.querySelector("a")!;
    expect(link.getAttribute("data-citation")).toBe("");
    expect(link.getAttribute("data-label")).toBe('<img src=x onerror="alert(1)">" data-x="y');
    expect(link.textContent).toBe('<img src=x onerror="alert(1)">" data-x="y');
    expect(el.querySelector("img")).toBeNull();
    expect(link.hasAttribute("data-x")).toBe(false);
    expect(el.querySelectorAll("a")).toHaveLength(1);
  });
});

describe("sanitising", () => {
  it.each([
    { md: "Hi <script>alert(1)</script> there", absent: "script" },
    { md: '<img src="x" onerror="alert(1)">', absent: "[onerror]" },
    { md: '<a href="javascript:alert(1)">2 • click</a>', absent: "a[href^='javascript']" },
    { md: '<div onclick="steal()">x</div>', absent: "[onclick]" },
    { md: "[x](javascript:alert(1))", absent: "a[href^='javascript']" },
    { md: '<iframe src="https://evil.test"></iframe>', absent: "iframe" },
  ])("$md loses $absent", ({ md, absent }) => {
    const el = dom(render_markdown(md));
    expect(el.querySelector(absent)).toBeNull();
    expect(el.innerHTML).not.toMatch(/alert\(1\)|steal\(\)/);
  });

  const RENDERERS = [
    { name: "render_markdown", render: render_markdown },
    { name: "render_brief_body", render: render_brief_body },
  ];
  const FORM = '<form action="https://evil.test"><input name="q" value="v"><select><option>One</option></select>' +
    '<textarea>Typed</textarea><button formaction="https://evil.test">Send</button></form>';
  it.each(RENDERERS)("$name drops form controls and keeps their text", ({ render }) => {
    const el = dom(render(`Before ${FORM} after`));
    expect(el.querySelector("form, input, button, select, option, textarea")).toBeNull();
    expect(el.textContent).toContain("Before");
    expect(el.textContent).toMatch(/One[\s\S]*Typed[\s\S]*Send/);
  });

  const marks = (html: string) =>
    Array.from(dom(html).querySelectorAll("input"), (box) => ({
      type: box.getAttribute("type"),
      checked: box.hasAttribute("checked"),
      disabled: box.hasAttribute("disabled"),
      attributes: box.getAttributeNames().sort(),
    }));

  it.each(RENDERERS)("$name keeps a task list's marks as disabled checkboxes", ({ render }) => {
    expect(marks(render("- [x] Done\n- [ ] Not yet"))).toEqual([
      { type: "checkbox", checked: true, disabled: true, attributes: ["checked", "disabled", "type"] },
      { type: "checkbox", checked: false, disabled: true, attributes: ["disabled", "type"] },
    ]);
  });

  it.each(
    RENDERERS.flatMap(({ name, render }) => [
      { name, render, html: '<input type="checkbox" name="q" value="v" form="f" id="i" onclick="steal()">', kept: 1 },
      { name, render, html: '<input type="CHECKBOX" checked formaction="https://evil.test">', kept: 1 },
      { name, render, html: "<input>", kept: 0 },
      { name, render, html: '<input type="text" value="v">', kept: 0 },
      { name, render, html: '<input type=" checkbox">', kept: 0 },
      { name, render, html: '<input type="hidden" name="q">', kept: 0 },
      { name, render, html: '<input type="submit" formaction="https://evil.test">', kept: 0 },
      { name, render, html: '<input type="image" src="https://evil.test/i.png">', kept: 0 },
    ]),
  )("$name with $html keeps $kept disabled, nameless checkboxes", ({ render, html, kept }) => {
    const found = marks(render(`Box ${html} here`));
    expect(found).toHaveLength(kept);
    for (const box of found) {
      expect(box.type?.toLowerCase()).toBe("checkbox");
      expect(box.disabled).toBe(true);
      expect(box.attributes.filter((a) => !["type", "checked", "disabled"].includes(a))).toEqual([]);
    }
  });

  it("leaves the page's other sanitising alone: its inputs keep their type and name", () => {
    render_markdown("- [x] Done");
    expect(marks(DOMPurify.sanitize('<input type="text" name="q"> <input type="checkbox" name="c">'))).toEqual([
      { type: "text", checked: false, disabled: false, attributes: ["name", "type"] },
      { type: "checkbox", checked: false, disabled: false, attributes: ["name", "type"] },
    ]);
  });

  it("keeps formatting, tables, images and data- attributes", () => {
    const md = '| a | b |\n|---|---|\n| 1 | ~~2~~ |\n\n<span data-k="v">k</span> ![i](https://a.test/i.png)';
    const el = dom(render_markdown(md));
    expect(el.querySelector("table td del")!.textContent).toBe("2");
    expect(el.querySelector("span[data-k='v']")).not.toBeNull();
    expect(el.querySelector("img")!.getAttribute("src")).toBe("https://a.test/i.png");
  });
});

describe("render_brief_body", () => {
  it("renders without chips, without bold leads and without kept line breaks", () => {
    const el = dom(render_brief_body("**Lead**Text\nnext line [3 • Source](https://a.test/s)<script>x()</script>"));
    expect(el.querySelector("br")).toBeNull();
    expect(el.querySelector("a")!.hasAttribute("data-citation")).toBe(false);
    expect(el.querySelector("a")!.textContent).toBe("3 • Source");
    expect(el.querySelector("script")).toBeNull();
  });

  it("renders a missing body as nothing", () => {
    expect(render_brief_body(undefined)).toBe("");
    expect(render_brief_body(null)).toBe("");
  });
});

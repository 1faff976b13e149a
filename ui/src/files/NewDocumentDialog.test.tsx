import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { NewDocumentDialog, type NewDocumentDialogProps } from "./NewDocumentDialog";

// A whole journey through several renders; a busy machine can stretch it past the default.
const SLOW_JOURNEY_MS = 20_000;

const settle = () => act(flush);
const TEMPLATES = {
  templates: [
    { cuid: "tpl_memo", sku: "memo", name: "Investment memo", description: "For a committee", sections: [] },
    {
      cuid: "tpl_credit",
      sku: "credit",
      name: "Credit brief",
      sections: [
        { key: "summary", title: "Summary" },
        { key: "cash", title: "Cash flow" },
      ],
    },
  ],
};

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

function mount() {
  const props: NewDocumentDialogProps = { projectUuid: "p1", open: true, onOpenChange: vi.fn(), onCreated: vi.fn() };
  const view = render(<NewDocumentDialog {...props} />);
  const set_open = (open: boolean) => view.rerender(<NewDocumentDialog {...props} open={open} />);
  return { props, set_open };
}

const option = (name: string) => screen.getByRole("option", { name: new RegExp(name) });

describe("new-document dialog", () => {
  it("asks for the templates at every opening and keeps the selection", async () => {
    const { set_open } = mount();
    expect(screen.getByText("Loading templates…")).toBeTruthy();
    await settle();
    fake.answer("artifact_templates", TEMPLATES);
    await settle();
    expect(option("Investment memo").getAttribute("aria-selected")).toBe("true");
    expect(screen.getByText("For a committee")).toBeTruthy();
    fireEvent.click(option("Credit brief"));
    expect(screen.getByText("2 sections")).toBeTruthy();
    expect(screen.getByText("1. Summary")).toBeTruthy();
    expect(screen.getByText("2. Cash flow")).toBeTruthy();

    set_open(false);
    set_open(true);
    await settle();
    expect(fake.pending("artifact_templates")).toBe(1);
    fake.answer("artifact_templates", TEMPLATES);
    await settle();
    expect(option("Credit brief").getAttribute("aria-selected")).toBe("true");
  }, SLOW_JOURNEY_MS);

  it("drops an answer that arrives after it closed", async () => {
    const { set_open } = mount();
    await settle();
    set_open(false);
    fake.fail("artifact_templates", "late failure");
    await settle();
    set_open(true);
    await settle();
    expect(screen.queryByText("late failure")).toBeNull();
    expect(screen.getByText("Loading templates…")).toBeTruthy();
  });

  it("says when no templates are set up, and Create stays disabled", async () => {
    mount();
    await settle();
    fake.answer("artifact_templates", { templates: [] });
    await settle();
    expect(screen.getByText("No document templates are set up yet.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Create" }).hasAttribute("disabled")).toBe(true);
  });

  it("creates from the selected template; a failure stays open with its text", async () => {
    const { props } = mount();
    await settle();
    fake.answer("artifact_templates", TEMPLATES);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await settle();
    expect(screen.getByRole("button", { name: "Creating…" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Cancel" }).hasAttribute("disabled")).toBe(true);
    fake.fail("artifact_create", "/v1/artifacts/create returned 409 Conflict: {}");
    await settle();
    expect(screen.getByText("/v1/artifacts/create returned 409 Conflict: {}")).toBeTruthy();
    expect(props.onOpenChange).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await settle();
    expect(fake.calls.filter((c) => c.name === "artifact_create").at(-1)!.args).toEqual({
      projectUuid: "p1",
      templateCuid: "tpl_memo",
      title: null,
    });
    fake.answer("artifact_create", { artifact: { cuid: "a7", title: "Investment memo" } });
    await settle();
    expect(props.onCreated).toHaveBeenCalledWith("a7");
    expect(props.onOpenChange).toHaveBeenCalledWith(false);
  });
});

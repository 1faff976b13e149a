import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { install_fake_native, flush } from "../test/fake_native";
import { RemoveProjectDialog } from "./RemoveProjectDialog";

const PROJECT = { uuid: "p1", name: "Acme" };

async function step(fn: () => void = () => {}) {
  await act(async () => {
    fn();
    await flush();
  });
}

function setup() {
  const native = install_fake_native();
  const log: string[] = [];
  render(
    <RemoveProjectDialog
      project={PROJECT}
      open
      onOpenChange={(open) => log.push(`open:${open}`)}
      onRemoved={(uuid) => log.push(`removed:${uuid}`)}
    />,
  );
  return { native, log };
}

describe("RemoveProjectDialog", () => {
  it("asks with the project's name and closes before telling the removal", async () => {
    const { native, log } = setup();
    expect(screen.getByRole("alertdialog", { name: "Remove Acme?" })).toBeTruthy();
    await step(() => fireEvent.click(screen.getByRole("button", { name: "Remove project" })));
    expect(native.calls.find((c) => c.name === "projects_remove")?.args).toEqual({ uuid: "p1" });
    await step(() => native.answer("projects_remove", null));
    expect(log).toEqual(["open:false", "removed:p1"]);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(screen.getByRole("alertdialog"), { key: "Escape" })],
    ["a second press", () => fireEvent.click(screen.getByRole("button", { name: "Removing…" }))],
    ["Keep it", () => fireEvent.click(screen.getByRole("button", { name: "Keep it" }))],
    ["a press outside", () => fireEvent.pointerDown(document.body)],
  ])("stays open on %s while removing", async (_name, act_on) => {
    const { native, log } = setup();
    await step(() => fireEvent.click(screen.getByRole("button", { name: "Remove project" })));
    expect(screen.getByRole("button", { name: "Removing…" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Keep it" })).toHaveProperty("disabled", true);
    await step(act_on);
    expect(log).toEqual([]);
    expect(native.pending("projects_remove")).toBe(1);
  });

  it("keeps the dialog open with the error after a failure, and lets the user try again", async () => {
    const { native, log } = setup();
    await step(() => fireEvent.click(screen.getByRole("button", { name: "Remove project" })));
    await step(() => native.fail("projects_remove", "/v1/projects/remove returned 404 Not Found: {}"));
    expect(screen.getByText("/v1/projects/remove returned 404 Not Found: {}")).toBeTruthy();
    expect(log).toEqual([]);
    await step(() => fireEvent.click(screen.getByRole("button", { name: "Remove project" })));
    expect(screen.queryByText("/v1/projects/remove returned 404 Not Found: {}")).toBeNull();
    expect(native.pending("projects_remove")).toBe(1);
  });

  it("closes on Escape when nothing runs", async () => {
    const { log } = setup();
    await step(() => fireEvent.keyDown(screen.getByRole("alertdialog"), { key: "Escape" }));
    expect(log).toEqual(["open:false"]);
  });
});

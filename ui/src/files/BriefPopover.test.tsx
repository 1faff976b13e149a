import { beforeEach, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { BriefPopover } from "./BriefPopover";

const settle = () => act(flush);

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

it.each([
  {
    name: "the first user turn, trimmed, with its line breaks",
    answer: (f: FakeNative) =>
      f.answer("artifact_brief_history", {
        turns: [
          { cuid: "1", role: "assistant", content: "Who reads it?" },
          { cuid: "2", role: "user", content: "  For the lenders.\nWith a downside case.  " },
          { cuid: "3", role: "user", content: "Later" },
        ],
      }),
    shows: "For the lenders.\nWith a downside case.",
  },
  {
    name: "a blank first request",
    answer: (f: FakeNative) => f.answer("artifact_brief_history", { turns: [{ cuid: "1", role: "user", content: " \n " }] }),
    shows: "No description was captured for this document.",
  },
  {
    name: "no turns at all",
    answer: (f: FakeNative) => f.answer("artifact_brief_history", { turns: [] }),
    shows: "No description was captured for this document.",
  },
  {
    name: "a failure",
    answer: (f: FakeNative) => f.fail("artifact_brief_history", "request failed: offline"),
    shows: "request failed: offline",
  },
])("shows $name, asked afresh at each opening", async ({ answer, shows }) => {
  render(<BriefPopover projectUuid="p1" document={{ cuid: "a1", title: "Memo", status: "ready" }} />);
  const trigger = screen.getByRole("button", { name: 'What "Memo" was asked to cover' });
  expect(trigger.getAttribute("title")).toBe("What this document was asked to cover");
  fireEvent.click(trigger);
  await settle();
  expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
  answer(fake);
  await settle();
  expect(screen.getByText("Memo", { selector: "h3" })).toBeTruthy();
  expect(screen.getByText((_, el) => el?.tagName === "P" && el.textContent === shows)).toBeTruthy();
  fireEvent.click(trigger);
  fireEvent.click(trigger);
  await settle();
  expect(fake.pending("artifact_brief_history")).toBe(1);
});

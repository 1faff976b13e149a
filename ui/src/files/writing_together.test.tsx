// The documents panel and the document view write through one registry.
import { beforeEach, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import { brief_to_ready } from "../test/brief_to_ready";
import { DocumentsPanel } from "./DocumentsPanel";
import { DocumentWriter } from "./DocumentWriter";

// A whole journey through several renders; a busy machine can stretch it past the default.
const SLOW_JOURNEY_MS = 20_000;

const settle = () => act(flush);

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
  Element.prototype.scrollIntoView = () => undefined;
});

it("Write it during a panel write follows that write: one stream, and both reload when it ends", async () => {
  render(
    <>
      <DocumentsPanel projectUuid="p1" selectedCuid="a1" onOpen={vi.fn()} onGone={vi.fn()} />
      <DocumentWriter projectUuid="p1" artifactCuid="a1" onBack={vi.fn()} onGone={vi.fn()} />
    </>,
  );
  await settle();
  fake.answer("artifacts_list", { artifacts: [{ cuid: "a1", title: "Memo", status: "failed" }] });
  // The view still shows the document as it was when it opened: being briefed.
  fake.answer("artifact_get", { artifact: { cuid: "a1", title: "Memo", status: "briefing", sections: [] } });
  await settle();
  await brief_to_ready(fake);

  const row = document.querySelector('[data-cuid="a1"]') as HTMLElement;
  fireEvent.click(within(row).getByRole("button", { name: "Try the unfinished sections again" }));
  fireEvent.click(screen.getByRole("button", { name: "Write it" }));
  await settle();
  expect(fake.pending("artifact_generate")).toBe(1);
  expect(screen.getByText("Writing", { selector: "span" })).toBeTruthy();

  fake.answer("artifact_generate", { status: "ready" });
  await settle();
  expect(fake.pending("artifacts_list")).toBe(1);
  expect(fake.pending("artifact_get")).toBe(1);
}, SLOW_JOURNEY_MS);

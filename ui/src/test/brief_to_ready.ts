// Takes an open document view through a briefing to its "Write it" box.
import { act, fireEvent, screen } from "@testing-library/react";
import { flush, type FakeNative } from "./fake_native";

export async function brief_to_ready(fake: FakeNative): Promise<void> {
  const settle = () => act(flush);
  fake.answer("artifact_brief_history", { turns: [] });
  await settle();
  fireEvent.change(screen.getByPlaceholderText("What does this document need to do?"), { target: { value: "Go" } });
  fireEvent.click(screen.getByRole("button", { name: "Send" }));
  await settle();
  fake.answer("artifact_brief", { complete: true, sections: [], suggestions: [] });
  await settle();
  fake.answer("artifact_brief_history", { turns: [] });
  await settle();
}

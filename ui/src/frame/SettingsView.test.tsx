import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { SettingsView, access_text } from "./SettingsView";

describe("the settings view", () => {
  it.each([
    { canRead: true, canWrite: true, text: "read + write" },
    { canRead: true, canWrite: false, text: "read" },
    { canRead: false, canWrite: true, text: "write" },
    { canRead: false, canWrite: false, text: "none" },
    { canRead: undefined, canWrite: null, text: "none" },
  ])("access of read $canRead and write $canWrite reads $text", ({ canRead, canWrite, text }) => {
    expect(access_text({ canRead, canWrite } as never)).toBe(text);
  });

  it("shows the session's access once checked, and dashes for what the profile lacks", () => {
    const session = { scopeKind: "org", orgUuid: "o1", workspaceUuid: null, canRead: true, canWrite: true };
    render(<SettingsView profile={{ name: null, email: "a@example.test", avatarUrl: null }} session={session as never} busy={false} onCheckSession={() => {}} />);
    expect(screen.getByText("read + write")).toBeTruthy();
    expect(screen.getAllByText("—").length).toBe(2);
  });
});

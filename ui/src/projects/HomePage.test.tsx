import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { HomePageProps } from "./HomePage";

vi.mock("../files/NotesList", () => ({ NotesList: () => <div data-testid="notes" /> }));
const { HomePage } = await import("./HomePage");

const PROJECTS = [
  { uuid: "a", name: "Alpha", primaryEntity: { description: "Makes things.", listing: { ticker: "ALP" } } },
  { uuid: "b", name: "Beta" },
];

function setup(props: Partial<HomePageProps>) {
  const log: string[] = [];
  render(
    <HomePage
      profile={null}
      projects={PROJECTS}
      pinnedUuids={new Set()}
      onTogglePin={(uuid) => log.push(`pin:${uuid}`)}
      onOpenIntake={() => log.push("intake")}
      onOpenProject={(uuid) => log.push(`open:${uuid}`)}
      {...props}
    />,
  );
  return log;
}

describe("HomePage", () => {
  it("waits for the list", () => {
    setup({ projects: null });
    expect(screen.getByText("Loading…")).toBeTruthy();
  });

  it.each([
    [{ name: "Maya" }, "Welcome, Maya"],
    [{ name: null }, "Welcome"],
    [null, "Welcome"],
  ])("welcomes %j before the first project, and nothing else", (profile, title) => {
    const log = setup({ projects: [], profile: profile && { name: profile.name, email: null, avatarUrl: null } });
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.queryByTestId("notes")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Start First Project" }));
    expect(log).toEqual(["intake"]);
  });

  it("says how pinning works when nothing listed is pinned, and shows the notes", () => {
    setup({ pinnedUuids: new Set(["gone"]) });
    expect(screen.getByText("Pinned projects keep the work you care about most front and center.")).toBeTruthy();
    expect(screen.getByTestId("notes")).toBeTruthy();
  });

  it("opens a pinned card, and unpins from its own button without opening it", () => {
    const log = setup({ pinnedUuids: new Set(["b", "a"]) });
    const cards = screen.getAllByRole("button").filter((b) => b.getAttribute("data-slot") === "pinned-project");
    expect(cards.map((c) => c.textContent)).toEqual(["AlphaALPMakes things.", "Beta"]);
    expect(cards[0].querySelector("button")).toBeNull();
    const unpin = screen.getByRole("button", { name: "Unpin Alpha" });
    expect(unpin.getAttribute("title")).toBe("Unpin");
    fireEvent.click(unpin);
    fireEvent.click(cards[1]);
    expect(log).toEqual(["pin:a", "open:b"]);
  });
});

import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { OverageDialogProps, RemoveProjectDialogProps } from "./mount_points";
import type { RailProps } from "./Rail";
import { DAILY_BRIEF_OPEN_KEY } from "./rail_storage";
import { send_overage_needed, OVERAGE_NEEDED_EVENT } from "../billing/billing_events";

// The dialogs belong to other parts of the program: here they show what the rail hands them.
vi.mock("./mount_points", () => ({
  RemoveProjectDialog: ({ project, open, onRemoved }: RemoveProjectDialogProps) =>
    open ? (
      <div data-testid="remove-dialog">
        {project?.name}
        <button type="button" onClick={() => onRemoved(project!.uuid!)}>
          confirm removal
        </button>
      </div>
    ) : null,
  OverageDialog: ({ agentsNeeded }: OverageDialogProps) => <div data-testid="overage">{String(agentsNeeded)}</div>,
  PaymentMethodDialog: () => null,
  useWalletWatcher: () => ({ balance: null, publishableKey: null, card: null, refreshAfterPurchase: () => {}, refreshAfterCardSaved: () => {} }),
}));

const { Rail } = await import("./Rail");

const PROJECTS = [
  { uuid: "a", name: "Alpha Marine", primaryEntity: { listing: { ticker: "ALPH" } } },
  { uuid: "b", name: "Beta Foods" },
];

function mount(overrides: Partial<RailProps> = {}) {
  const props: RailProps = {
    route: { view: "home" },
    onNavigate: vi.fn(),
    projects: PROJECTS,
    briefCategories: [["markets", "Markets"], ["energy", "Energy"]],
    onAddProject: vi.fn(),
    pinnedUuids: new Set(["b"]),
    onTogglePin: vi.fn(),
    onProjectRemoved: vi.fn(),
    profile: null,
    onHelp: vi.fn(),
    onSignOut: vi.fn(),
    ...overrides,
  };
  return { props, view: render(<Rail {...props} />) };
}

const row = (name: string) => screen.getByTitle(name);
const current = () =>
  screen
    .getAllByRole("button")
    .filter((b) => b.getAttribute("aria-current") === "page")
    .map((b) => b.textContent);

function choose(project: string, item: string) {
  fireEvent.keyDown(screen.getByRole("button", { name: `${project} options` }), { key: "Enter" });
  fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitem", { name: item }));
}

describe("the rail", () => {
  it.each([
    { route: { view: "home" as const }, marked: ["Home"] },
    { route: { view: "project" as const, uuid: "b" }, marked: ["Beta Foods"] },
    { route: { view: "briefs" as const, category: "all" }, marked: ["All Stories"] },
    { route: { view: "briefs" as const, category: "energy" }, marked: ["Energy"] },
    { route: { view: "settings" as const }, marked: [] },
  ])("marks the current place: $route.view", ({ route, marked }) => {
    mount({ route });
    expect(current()).toEqual(marked);
  });

  it("pins and unpins through a project's menu without opening it", () => {
    const { props } = mount();
    fireEvent.click(row("Alpha Marine"));
    expect(props.onNavigate).toHaveBeenCalledWith({ view: "project", uuid: "a" });
    choose("Alpha Marine", "Pin");
    expect(props.onTogglePin).toHaveBeenCalledWith("a");
    choose("Beta Foods", "Unpin");
    expect(props.onTogglePin).toHaveBeenLastCalledWith("b");
    expect(props.onNavigate).toHaveBeenCalledTimes(1);
  });

  it("remembers whether the daily brief is open", () => {
    const first = mount();
    expect(screen.getByText("All Stories")).toBeTruthy();
    fireEvent.click(screen.getByText("Daily Brief"));
    expect(screen.queryByText("All Stories")).toBeNull();
    expect(localStorage.getItem(DAILY_BRIEF_OPEN_KEY)).toBe("false");
    first.view.unmount();
    mount();
    expect(screen.queryByText("All Stories")).toBeNull();
  });

  it("opens the overage dialog only for a positive whole number of agents", () => {
    mount();
    expect(screen.queryByTestId("overage")).toBeNull();
    for (const detail of [0, -2, 1.5, "3", null]) {
      act(() => {
        window.dispatchEvent(new CustomEvent(OVERAGE_NEEDED_EVENT, { detail }));
      });
      expect(screen.queryByTestId("overage")).toBeNull();
    }
    act(() => {
      send_overage_needed(3);
    });
    expect(screen.getByTestId("overage").textContent).toBe("3");
  });

  it("a project removed through its menu is reported once the dialog confirms", () => {
    const { props } = mount();
    choose("Alpha Marine", "Delete");
    expect(screen.getByTestId("remove-dialog").textContent).toContain("Alpha Marine");
    expect(props.onProjectRemoved).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "confirm removal" }));
    expect(props.onProjectRemoved).toHaveBeenCalledWith("a");
    expect(screen.queryByTestId("remove-dialog")).toBeNull();
  });
});

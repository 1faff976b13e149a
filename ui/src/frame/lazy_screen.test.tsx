import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { flush } from "../test/fake_native";
import { lazy_screen } from "./lazy_screen";

interface PanelProps {
  project: string;
}
const Panel = ({ project }: PanelProps) => <p>Panel of {project}</p>;

/** A screen whose first import fails and whose later imports succeed. */
function flaky_screen() {
  const load = vi.fn(async () => ({ Panel }));
  load.mockRejectedValueOnce(new TypeError("Failed to fetch dynamically imported module"));
  const Screen = lazy_screen(load, (m) => m.Panel, (props: PanelProps) => props.project);
  return { load, Screen };
}

const settle = () => act(flush);

describe("lazy screen", () => {
  type Rerender = ReturnType<typeof render>["rerender"];
  it.each([
    { name: "Try again", recover: () => fireEvent.click(screen.getByRole("button", { name: "Try again" })), shows: "a" },
    { name: "another project", recover: (rerender: Rerender, S: ReturnType<typeof flaky_screen>["Screen"]) => rerender(<S project="b" />), shows: "b" },
  ])("whose code failed to load imports it again on $name", async ({ recover, shows }) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { load, Screen } = flaky_screen();
    const { rerender } = render(<Screen project="a" />);
    await settle();
    expect(screen.getByRole("alert").textContent).toContain("This part of the window stopped working.");

    recover(rerender, Screen);
    await settle();
    expect(screen.getByText(`Panel of ${shows}`)).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("a screen that failed while showing is shown again without importing its code again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let broken = true;
    const load = vi.fn(async () => ({
      Fragile: ({ project }: PanelProps) => {
        if (broken) throw new Error("odd reply");
        return <p>Panel of {project}</p>;
      },
    }));
    const Screen = lazy_screen(load, (m) => m.Fragile);
    render(<Screen project="a" />);
    await settle();
    expect(screen.getByRole("alert")).toBeTruthy();
    broken = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await settle();
    expect(screen.getByText("Panel of a")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });
});

import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { install_fake_native, flush } from "../test/fake_native";
import type { ProjectListItem } from "../native/records";
import { ProjectHeader } from "./ProjectHeader";
import { project_detail_sections } from "./ProjectDetailsDrawer";

const FULL: ProjectListItem = {
  uuid: "p1",
  name: "Halvorsen Marine",
  createdAt: "2026-11-26T09:05:00Z",
  scope: "organization",
  primaryEntity: {
    legalEntityName: "Halvorsen Marine ASA",
    domain: "halvorsen.example",
    location: "Bergen, Norway",
    submittedName: "halvorsen",
    source: "agent",
    confidence: "high",
    description: "Ship maintenance.",
    interpretationNote: "Took the listed parent.",
    listing: { status: "public", ticker: "HALV", exchangeMic: "XOSL", country: "NO", registryBacked: true },
  },
  vectorStore: { status: "ready" },
};

const rows = (project: ProjectListItem) =>
  Object.fromEntries(project_detail_sections(project).map((s) => [s.title, s.rows.map((r) => `${r.label}=${r.value}`)]));

describe("project details", () => {
  it("lists everything held for a verified listed company", () => {
    const sections = rows(FULL);
    expect(sections.Identity).toEqual([
      "Name=Halvorsen Marine",
      "Legal entity=Halvorsen Marine ASA",
      "Website=halvorsen.example",
      "Location=Bergen, Norway",
    ]);
    expect(sections.Listing).toEqual([
      "Ownership=Publicly listed on XOSL",
      "Ticker=HALV",
      "Exchange=XOSL",
      "Listed in=NO",
      "Verification=Confirmed against public registers",
    ]);
    expect(sections.Provenance.slice(1)).toEqual([
      "You searched for=halvorsen",
      "Resolved by=Intake agent",
      "Confidence=high",
      "Search index=Ready",
      "Visible to=Your organization",
    ]);
  });

  it("leaves empty rows out, and Verification without a listing", () => {
    const sections = rows({ name: "Bare", scope: "personal", primaryEntity: { source: "manual", listing: null } });
    expect(sections.Identity).toEqual(["Name=Bare"]);
    expect(sections.Listing).toEqual(["Ownership=Not established"]);
    expect(sections.Provenance).toEqual(["Date run=—", "Resolved by=Added as typed", "Visible to=Only you"]);
    expect(rows({ primaryEntity: { listing: { status: "private" } } }).Listing).toContain(
      "Verification=Not fully confirmed against registers",
    );
  });
});

describe("ProjectHeader", () => {
  it("shows the bell only for a project with a uuid, and names its buttons by their hover texts", async () => {
    install_fake_native();
    const view = render(<ProjectHeader item={{ name: "No id" }} onRemoved={() => {}} />);
    expect(screen.queryByRole("button", { name: /^Monitors/ })).toBeNull();
    for (const name of ["Remove project", "Project details"]) {
      expect(screen.getByRole("button", { name }).getAttribute("title")).toBe(name);
    }
    view.rerender(<ProjectHeader item={FULL} onRemoved={() => {}} />);
    expect(screen.getByRole("button", { name: /^Monitors/ })).toBeTruthy();
  });

  it("opens the details drawer and the removal dialog", async () => {
    const native = install_fake_native();
    const removed: string[] = [];
    render(<ProjectHeader item={FULL} onRemoved={() => removed.push("yes")} />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Project details" }));
      await flush();
    });
    const drawer = screen.getByRole("dialog", { name: "Halvorsen Marine" });
    expect(within(drawer).getByText("Everything held for this project.")).toBeTruthy();
    expect(within(drawer).getByText("Notes from the intake")).toBeTruthy();
    expect(within(drawer).getByText("Took the listed parent.")).toBeTruthy();
    expect(within(drawer).getByText("HALV").className).toContain("font-mono");
    await act(async () => {
      fireEvent.keyDown(drawer, { key: "Escape" });
      await flush();
    });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Remove project" }));
      await flush();
    });
    await act(async () => {
      fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Remove project" }));
      await flush();
    });
    await act(async () => {
      native.answer("projects_remove", null);
      await flush();
    });
    expect(removed).toEqual(["yes"]);
  });
});

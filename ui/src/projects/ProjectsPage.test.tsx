import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { install_fake_native, flush, type FakeNative } from "../test/fake_native";
import type { ProjectsPageProps } from "./ProjectsPage";

// The workspace's children are screens of their own; here each shows what it was handed.
vi.mock("./ProjectChat", () => ({
  ProjectChat: (p: { project: { uuid: string }; onOpenReport: (r: { uuid: string }) => void; onOpenDocument: (c: string) => void; onOpenArtifact: (c: string) => void }) => (
    <div data-testid="left">
      chat:{p.project.uuid}
      <button onClick={() => p.onOpenReport({ uuid: "r1" })}>chat report</button>
      <button onClick={() => p.onOpenDocument("d1")}>chat document</button>
      <button onClick={() => p.onOpenArtifact("a1")}>chat artifact</button>
    </div>
  ),
}));
vi.mock("./ReportView", () => ({
  ReportView: (p: { reportUuid: string; onBack: () => void; onOpenComparable: (n: string) => void }) => (
    <div data-testid="left">
      report:{p.reportUuid}
      <button onClick={p.onBack}>report back</button>
      <button onClick={() => p.onOpenComparable("Acme")}>report company</button>
    </div>
  ),
  ComparableReportView: (p: { reportUuid: string; companyName: string; onBack: () => void }) => (
    <div data-testid="left">
      comparable:{p.reportUuid}/{p.companyName}
      <button onClick={p.onBack}>company back</button>
    </div>
  ),
}));
vi.mock("./ResearchPanel", () => ({
  ResearchPanel: (p: { projectUuid: string; openReportUuid: string | null; onOpenComparable: (r: { uuid: string }, n: string) => void }) => (
    <div data-testid="research">
      research:{p.projectUuid}:{String(p.openReportUuid)}
      <button onClick={() => p.onOpenComparable({ uuid: "r2" }, "Globex")}>panel company</button>
    </div>
  ),
}));
vi.mock("./IntakeConversation", () => ({
  IntakeConversation: (p: { onCreate: (n: { name: string }) => void; busy: boolean; error: string | null }) => (
    <div data-testid="intake">
      busy:{String(p.busy)} error:{String(p.error)}
      <button onClick={() => p.onCreate({ name: "Acme" })}>create</button>
    </div>
  ),
}));
vi.mock("../files/UploadsPanel", () => ({
  UploadsPanel: (p: { selectedCuid: string | null; onSelect: (c: string | null) => void }) => (
    <div>
      <button onClick={() => p.onSelect("u1")}>upload</button>
      <button onClick={() => p.onSelect(null)}>upload none</button>
    </div>
  ),
}));
vi.mock("../files/DocumentsPanel", () => ({
  DocumentsPanel: (p: { onOpen: (c: string) => void }) => <button onClick={() => p.onOpen("a2")}>document</button>,
}));
vi.mock("../files/DocumentSummaryView", () => ({
  DocumentSummaryView: (p: { documentCuid: string }) => <div data-testid="left">upload:{p.documentCuid}</div>,
}));
vi.mock("../files/DocumentWriter", () => ({
  DocumentWriter: (p: { artifactCuid: string; onBack: () => void }) => (
    <div data-testid="left">
      artifact:{p.artifactCuid}
      <button onClick={p.onBack}>artifact back</button>
    </div>
  ),
}));

const { ProjectsPage } = await import("./ProjectsPage");

const A = { uuid: "a", name: "Alpha", createdAt: "2026-01-02T00:00:00Z" };
const B = { uuid: "b", name: "Beta", createdAt: "2026-03-02T00:00:00Z" };
const C = { uuid: "c", name: "Gamma" };

async function settle() {
  await act(async () => {
    await flush();
  });
}

function setup(initial: Partial<ProjectsPageProps> = {}) {
  const native = install_fake_native();
  const calls = { changed: 0, opened: [] as string[], back: 0 };
  let props: ProjectsPageProps = {
    selectedUuid: null,
    intakeOpen: false,
    reloadCount: 0,
    onChanged: () => calls.changed++,
    onOpenProject: (uuid) => calls.opened.push(uuid),
    onBackToList: () => calls.back++,
    onOpenIntake: () => {},
    ...initial,
  };
  const view = render(<ProjectsPage {...props} />);
  const route = async (next: Partial<ProjectsPageProps>) => {
    props = { ...props, ...next };
    view.rerender(<ProjectsPage {...props} />);
    await settle();
  };
  return { native, calls, route, view };
}

async function answer(native: FakeNative, name: string, value: unknown) {
  await act(async () => {
    native.answer(name, value);
    await flush();
  });
}

async function fail(native: FakeNative, name: string, error: string) {
  await act(async () => {
    native.fail(name, error);
    await flush();
  });
}

async function press(name: string | RegExp) {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
    await flush();
  });
}

const left = () => screen.getByTestId("left").textContent;
const row_names = () => screen.getAllByRole("listitem").map((li) => li.querySelector("button span")?.textContent);

describe("ProjectsPage routes", () => {
  it("shows the list newest first, with a missing creation time last", async () => {
    const { native } = setup();
    expect(screen.getByText("Loading projects…")).toBeTruthy();
    expect(native.calls.find((c) => c.name === "projects_list")?.args).toEqual({ limit: 100 });
    await answer(native, "projects_list", { items: [C, A, B] });
    expect(row_names()).toEqual(["Beta", "Alpha", "Gamma"]);
  });

  it("shows the empty panel when there are no projects", async () => {
    const { native } = setup();
    await answer(native, "projects_list", { items: [] });
    expect(screen.getByText("No projects yet")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Add Project" })).toHaveLength(2);
  });

  it("waits on a project route until the list holds the project, and names a failed load", async () => {
    const { native, route } = setup({ selectedUuid: "b" });
    expect(screen.getByText("Loading project…")).toBeTruthy();
    await answer(native, "projects_list", { items: [A] });
    expect(screen.getByText("Loading project…")).toBeTruthy();
    await route({ reloadCount: 1 });
    await fail(native, "projects_list", "request failed: offline");
    expect(screen.getByText("Couldn’t load this project: request failed: offline")).toBeTruthy();
  });

  it("drops a load answer once a newer load has started", async () => {
    const { native, route } = setup();
    await route({ reloadCount: 1 });
    expect(native.pending("projects_list")).toBe(2);
    await answer(native, "projects_list", { items: [A] });
    expect(screen.getByText("Loading projects…")).toBeTruthy();
    await answer(native, "projects_list", { items: [B] });
    expect(row_names()).toEqual(["Beta"]);
  });

  it("loads its list again when the shell raises the count after a dialog removal", async () => {
    const { native, route } = setup();
    await answer(native, "projects_list", { items: [A, B] });
    await route({ reloadCount: 1 });
    await answer(native, "projects_list", { items: [A] });
    expect(row_names()).toEqual(["Alpha"]);
    await route({ selectedUuid: "b" });
    expect(screen.getByText("Loading project…")).toBeTruthy();
  });
});

describe("ProjectsPage creation", () => {
  it("creates a company project, shows it loading, then opens its workspace", async () => {
    const { native, calls, route } = setup({ intakeOpen: true });
    await answer(native, "projects_list", { items: [A] });
    await press("create");
    expect(screen.getByTestId("intake").textContent).toContain("busy:true");
    expect(native.calls.find((c) => c.name === "projects_create")?.args).toEqual({
      name: "Acme",
      kind: "company",
      subjectKind: null,
      entity: null,
      products: null,
      openingRecommendation: null,
    });
    await answer(native, "projects_create", { project: { uuid: "n" } });
    expect(calls).toMatchObject({ changed: 1, opened: ["n"] });
    await route({ intakeOpen: false, selectedUuid: "n" });
    expect(screen.getByText("Loading project…")).toBeTruthy();
    await answer(native, "projects_list", { items: [A, { uuid: "n", name: "Acme" }] });
    expect(left()).toBe("chat:n" + "chat reportchat documentchat artifact");
  });

  it("ignores a second creation while one runs", async () => {
    const { native } = setup({ intakeOpen: true });
    await press("create");
    await press("create");
    expect(native.pending("projects_create")).toBe(1);
  });

  it("hands a failed creation to the intake", async () => {
    const { native } = setup({ intakeOpen: true });
    await press("create");
    await fail(native, "projects_create", "/v1/projects/create returned 500");
    expect(screen.getByTestId("intake").textContent).toBe("busy:false error:/v1/projects/create returned 500create");
  });

  it.each([
    ["the user left the intake", (r: (p: Partial<ProjectsPageProps>) => Promise<void>) => r({ intakeOpen: false })],
    ["the page has gone", async (_r: unknown, unmount: () => void) => unmount()],
  ])("does not open the project when %s before the answer, but still reloads the shell", async (_name, leave) => {
    const { native, calls, route, view } = setup({ intakeOpen: true });
    await press("create");
    await act(async () => {
      await leave(route, view.unmount);
    });
    await answer(native, "projects_create", { project: { uuid: "n" } });
    expect(calls).toMatchObject({ changed: 1, opened: [] });
  });
});

describe("ProjectsPage list removal", () => {
  it("removes at once, disables every remove button meanwhile, and filters the current list", async () => {
    const { native, calls, route } = setup();
    await answer(native, "projects_list", { items: [A, B] });
    await press("Remove Alpha");
    expect(native.calls.find((c) => c.name === "projects_remove")?.args).toEqual({ uuid: "a" });
    for (const button of screen.getAllByRole("button", { name: /^Remove / })) expect(button).toHaveProperty("disabled", true);
    // A reload lands while the removal runs: the removal filters that newer list.
    await route({ reloadCount: 1 });
    await answer(native, "projects_list", { items: [A, B, C] });
    await answer(native, "projects_remove", null);
    expect(row_names()).toEqual(["Beta", "Gamma"]);
    expect(calls).toMatchObject({ changed: 1, back: 1 });
  });

  it("shows a failed removal on the list, and not in the intake opened afterwards", async () => {
    const { native, route } = setup();
    await answer(native, "projects_list", { items: [A] });
    await press("Remove Alpha");
    await fail(native, "projects_remove", "request failed: offline");
    expect(screen.getByText("request failed: offline")).toBeTruthy();
    await route({ intakeOpen: true });
    expect(screen.getByTestId("intake").textContent).toContain("error:null");
  });

  it("does not go back to the list when the user opened a project meanwhile", async () => {
    const { native, calls, route } = setup();
    await answer(native, "projects_list", { items: [A, B] });
    await press("Remove Alpha");
    await route({ selectedUuid: "b" });
    await answer(native, "projects_remove", null);
    expect(calls).toMatchObject({ changed: 1, back: 0 });
    expect(left()).toContain("chat:b");
  });
});

describe("ProjectWorkspace left pane", () => {
  async function open_b() {
    const page = setup({ selectedUuid: "b" });
    await answer(page.native, "projects_list", { items: [A, B] });
    return page;
  }

  it("opens a report, a company from the research panel, then a document; closing the document brings the chat", async () => {
    await open_b();
    await press("chat report");
    expect(left()).toContain("report:r1");
    expect(screen.getByTestId("research").textContent).toContain("research:b:r1");
    await press("panel company");
    expect(left()).toContain("comparable:r2/Globex");
    await press("document");
    expect(left()).toContain("artifact:a2");
    await press("artifact back");
    expect(left()).toContain("chat:b");
  });

  it("goes from a report to its company and back to the report", async () => {
    await open_b();
    await press("chat report");
    await press("report company");
    expect(left()).toContain("comparable:r1/Acme");
    await press("company back");
    expect(left()).toContain("report:r1");
    await press("report back");
    expect(left()).toContain("chat:b");
  });

  it("shows an upload, and the chat again when the uploads panel selects none", async () => {
    await open_b();
    await press("upload");
    expect(left()).toBe("upload:u1");
    await press("upload none");
    expect(left()).toContain("chat:b");
  });

  it("shows the new project's chat when another project is selected while a report is open", async () => {
    const { route } = await open_b();
    await press("panel company");
    await route({ selectedUuid: "a" });
    expect(left()).toContain("chat:a");
    expect(screen.getByTestId("research").textContent).toContain("research:a:null");
  });
});

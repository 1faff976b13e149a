// Dialogs opened from the page's state rather than from a trigger of their
// own: closed with Escape, each hands focus back to the control that opened
// it, or to its row or section when that control is gone.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useState } from "react";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { flush, install_fake_native, type FakeNative } from "../test/fake_native";
import type { Note, ProjectListItem } from "../native/records";
import { catalogue_product, report_item } from "../test/records";
import { NotesList } from "../files/NotesList";
import { DocumentsPanel } from "../files/DocumentsPanel";
import { ResearchPanel } from "../projects/ResearchPanel";
import { ProjectHeader } from "../projects/ProjectHeader";
import { Rail } from "./Rail";
import { Dialog, DialogContent, DialogTitle } from "../kit/Dialog";

let fake: FakeNative;
beforeEach(() => {
  fake = install_fake_native();
});

const settle = () => act(flush);
const open_dialog = () => document.querySelector("[role=dialog], [role=alertdialog]");
const button = (name: string, inside: HTMLElement = document.body) => within(inside).getByRole("button", { name });

const NOTE: Note = {
  cuid: "n1",
  body: "Check the service margin.",
  source: "report",
  sourceLabel: "Company deep dive",
  projectName: "Halvorsen Marine",
  projectUuid: "p1",
  selectedText: null,
  createdAt: "2026-11-26T09:05:00Z",
};

const REPORT = report_item("r1", { sku: "deep", name: "Company deep dive" });

const PRODUCT = catalogue_product("c1", { sku: "peers", name: "Peer comparison", fromCents: 1250 });

const PROJECT: ProjectListItem = { uuid: "p1", name: "Halvorsen Marine", scope: "personal", primaryEntity: null };

async function notes_list() {
  render(<NotesList onOpenProject={() => {}} />);
  fake.answer("notes_list", { notes: [NOTE] });
  await settle();
}

async function research_panel() {
  render(
    <ResearchPanel
      projectUuid="p1"
      projectName="Halvorsen Marine"
      projectSubjectKind="company"
      openReportUuid={null}
      onReportGone={() => {}}
      onOpenReport={() => {}}
      onOpenComparable={() => {}}
    />,
  );
  fake.answer("project_reports", { items: [REPORT] });
  await settle();
}

async function documents_panel() {
  render(<DocumentsPanel projectUuid="p1" selectedCuid={null} onOpen={() => {}} onGone={() => {}} />);
  await settle();
  fake.answer("artifacts_list", { artifacts: [] });
  fake.answer("project_reports", { items: [{ status: "complete" }] });
  fake.answer("documents_list", { documents: [] });
  await settle();
}

async function project_header() {
  render(<ProjectHeader item={PROJECT} onRemoved={() => {}} />);
  await settle();
}

async function rail() {
  render(
    <Rail
      route={{ view: "home" }}
      onNavigate={() => {}}
      projects={[PROJECT]}
      briefCategories={[]}
      onAddProject={() => {}}
      pinnedUuids={new Set()}
      onTogglePin={() => {}}
      onProjectRemoved={() => {}}
      profile={null}
      onHelp={() => {}}
      onSignOut={() => {}}
    />,
  );
  await settle();
}

const note_title = () => button("Company deep dive");
const add_button = () => button("Add");

/** Chooses a product in Add research and continues to the run dialog. */
async function add_then_run(user: ReturnType<typeof userEvent.setup>) {
  await user.keyboard("{Enter}");
  fake.answer("catalogue_list", { products: [PRODUCT] });
  await settle();
  await user.click(button("Peer comparison", screen.getByRole("dialog")));
  await user.click(button("Continue", screen.getByRole("dialog")));
  await screen.findByRole("dialog", { name: "Run Peer comparison?" });
}

interface Case {
  name: string;
  mount: () => Promise<void>;
  opener: () => HTMLElement;
  /** Opens the dialog once the opener has focus; Enter on it by default. */
  open?: (user: ReturnType<typeof userEvent.setup>) => Promise<void>;
}

const CASES: Case[] = [
  { name: "a note, from its row", mount: notes_list, opener: note_title },
  { name: "a note's edit", mount: notes_list, opener: () => button("Edit note") },
  { name: "a note's deletion", mount: notes_list, opener: () => button("Delete note") },
  {
    name: "a note's edit, from the note",
    mount: notes_list,
    opener: note_title,
    open: async (user) => {
      await user.keyboard("{Enter}");
      await user.click(button("Edit", screen.getByRole("dialog")));
      await screen.findByRole("dialog", { name: /Edit/ });
    },
  },
  { name: "Add research", mount: research_panel, opener: add_button },
  { name: "the run dialog, from Add research", mount: research_panel, opener: add_button, open: add_then_run },
  { name: "a research's removal", mount: research_panel, opener: () => button("Remove Company deep dive") },
  { name: "New document", mount: documents_panel, opener: () => button("New") },
  { name: "a project's removal", mount: project_header, opener: () => button("Remove project") },
  { name: "a project's details", mount: project_header, opener: () => button("Project details") },
  {
    name: "a project's removal, from its menu in the rail",
    mount: rail,
    opener: () => button("Halvorsen Marine options"),
    open: async (user) => {
      await user.keyboard("{Enter}");
      await user.click(await screen.findByRole("menuitem", { name: "Delete" }));
      await screen.findByRole("alertdialog");
    },
  },
];

describe("a dialog closed with Escape", () => {
  it.each(CASES)("$name gives focus back", async ({ mount, opener, open }) => {
    const user = userEvent.setup();
    await mount();
    opener().focus();
    await (open ?? ((u) => u.keyboard("{Enter}")))(user);
    expect(open_dialog()).not.toBeNull();
    await user.keyboard("{Escape}");
    await waitFor(() => expect(open_dialog()).toBeNull());
    await settle();
    expect(document.activeElement).toBe(opener());
  });
});

describe("a dialog whose opener left the page", () => {
  it("gives focus to the notes when the deleted note's row is gone", async () => {
    const user = userEvent.setup();
    await notes_list();
    button("Delete note").focus();
    await user.keyboard("{Enter}");
    await user.click(button("Delete", screen.getByRole("alertdialog")));
    fake.answer("note_remove", {});
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    await settle();
    expect(document.activeElement).toBe(document.querySelector("[data-slot=notes-list]"));
  });
});

describe("a dialog whose opener cannot take focus back", () => {
  // jsdom lays nothing out: what is shown is what WebKit would say of the hidden attribute.
  beforeEach(() => {
    Element.prototype.checkVisibility = function (this: Element) {
      return !this.closest("[hidden]");
    };
  });
  afterEach(() => {
    delete (Element.prototype as Partial<Element>).checkVisibility;
  });

  // An opener that its dialog leaves disabled or hidden (a start under way, say).
  function Panel({ lost }: { lost: "disabled" | "hidden" }) {
    const [open, set_open] = useState(false);
    const [used, set_used] = useState(false);
    return (
      <section aria-label="Panel">
        <button
          type="button"
          disabled={lost === "disabled" && used}
          hidden={lost === "hidden" && used}
          onClick={() => {
            set_open(true);
            set_used(true);
          }}
        >
          Open
        </button>
        <Dialog open={open} onOpenChange={set_open}>
          <DialogContent>
            <DialogTitle>Details</DialogTitle>
          </DialogContent>
        </Dialog>
      </section>
    );
  }

  it.each(["disabled", "hidden"] as const)("gives focus to its section when the opener is %s", async (lost) => {
    const user = userEvent.setup();
    render(<Panel lost={lost} />);
    button("Open").focus();
    await user.keyboard("{Enter}");
    expect(open_dialog()).not.toBeNull();
    await user.keyboard("{Escape}");
    await waitFor(() => expect(open_dialog()).toBeNull());
    await settle();
    expect(document.activeElement).toBe(screen.getByRole("region", { name: "Panel" }));
  });
});

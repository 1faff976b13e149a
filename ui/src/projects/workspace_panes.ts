// What the workspace's left pane shows: the chat, or one reader at a time.

export interface Panes {
  /** The project these belong to; a change of project clears the readers. */
  projectUuid: string | null;
  openDocument: string | null;
  openReport: string | null;
  openComparable: string | null;
  openArtifact: string | null;
}

export type PaneAction =
  | { type: "project_changed"; projectUuid: string | null }
  | { type: "open_document"; cuid: string | null }
  | { type: "open_report"; reportUuid: string }
  | { type: "open_comparable"; reportUuid: string; companyName: string }
  | { type: "open_artifact"; cuid: string }
  | { type: "close_report" }
  | { type: "close_comparable" }
  | { type: "close_document" }
  | { type: "close_artifact" };

export const initial_panes = (projectUuid: string | null): Panes => ({
  projectUuid,
  openDocument: null,
  openReport: null,
  openComparable: null,
  openArtifact: null,
});

export function panes_reducer(panes: Panes, action: PaneAction): Panes {
  switch (action.type) {
    case "project_changed":
      // The company of a comparison stays, but shows nothing without its report.
      return { ...initial_panes(action.projectUuid), openComparable: panes.openComparable };
    case "open_document":
      return { ...panes, openReport: null, openArtifact: null, openDocument: action.cuid };
    case "open_report":
      return { ...panes, openDocument: null, openArtifact: null, openComparable: null, openReport: action.reportUuid };
    case "open_comparable":
      return {
        ...panes,
        openDocument: null,
        openArtifact: null,
        openReport: action.reportUuid,
        openComparable: action.companyName,
      };
    case "open_artifact":
      return { ...panes, openDocument: null, openReport: null, openArtifact: action.cuid };
    case "close_report":
      return { ...panes, openReport: null };
    case "close_comparable":
      return { ...panes, openComparable: null };
    case "close_document":
      return { ...panes, openDocument: null };
    case "close_artifact":
      return { ...panes, openArtifact: null };
  }
}

export type LeftPane =
  | { view: "artifact"; artifactCuid: string }
  | { view: "comparable"; reportUuid: string; companyName: string }
  | { view: "report"; reportUuid: string }
  | { view: "document"; documentCuid: string }
  | { view: "chat" };

/** The first that applies: a generated document, a company of a report, a report, an upload, the chat. */
export function left_pane(panes: Panes): LeftPane {
  if (panes.openArtifact !== null) return { view: "artifact", artifactCuid: panes.openArtifact };
  if (panes.openReport !== null && panes.openComparable !== null) {
    return { view: "comparable", reportUuid: panes.openReport, companyName: panes.openComparable };
  }
  if (panes.openReport !== null) return { view: "report", reportUuid: panes.openReport };
  if (panes.openDocument !== null) return { view: "document", documentCuid: panes.openDocument };
  return { view: "chat" };
}

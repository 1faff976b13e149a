import type { Dispatch } from "react";
import type { ProjectListItem } from "../native/records";
import { ErrorBoundary } from "../kit/ErrorBoundary";
import { ResizableHandle, ResizablePanel, ResizablePanelGroup } from "../kit/Resizable";
import { NoteCaptureProvider } from "../files/NoteCapture";
import { UploadsPanel } from "../files/UploadsPanel";
import { DocumentsPanel } from "../files/DocumentsPanel";
import { DocumentSummaryView } from "../files/DocumentSummaryView";
import { DocumentWriter } from "../files/DocumentWriter";
import { ProjectChat } from "./ProjectChat";
import { ComparableReportView, ReportView } from "./ReportView";
import { ResearchPanel } from "./ResearchPanel";
import { left_pane, type PaneAction, type Panes } from "./workspace_panes";

export interface ProjectWorkspaceProps {
  project: ProjectListItem;
  projectUuid: string;
  panes: Panes;
  dispatch: Dispatch<PaneAction>;
}

/**
 * The frame of one project: the chat or a reader on the left, the research,
 * uploads and documents panels stacked on the right. The children are never
 * keyed by project: they stay mounted and follow a change of project themselves.
 * Each pane fails on its own: the others keep working, and another project or
 * reader shows it again.
 */
export function ProjectWorkspace({ project, projectUuid, panes, dispatch }: ProjectWorkspaceProps) {
  const open_document = (cuid: string | null) => dispatch({ type: "open_document", cuid });
  const open_report = (report: { uuid: string }) => dispatch({ type: "open_report", reportUuid: report.uuid });
  const open_artifact = (cuid: string) => dispatch({ type: "open_artifact", cuid });
  const close_artifact = () => dispatch({ type: "close_artifact" });

  const pane = left_pane(panes);
  const reader_key = [projectUuid, ...Object.values(pane)].join("\n");
  return (
    <div data-slot="project-workspace" className="flex min-h-0">
      <NoteCaptureProvider>
        <ResizablePanelGroup orientation="horizontal" className="min-h-0">
          <ResizablePanel defaultSize="58%" minSize={360} className="min-w-0">
            <div data-pane="left" className="flex h-full min-h-0 flex-col">
              <ErrorBoundary resetKey={reader_key}>
                {pane.view === "artifact" && (
                  <DocumentWriter
                    projectUuid={projectUuid}
                    artifactCuid={pane.artifactCuid}
                    onBack={close_artifact}
                    onGone={close_artifact}
                  />
                )}
                {pane.view === "comparable" && (
                  <ComparableReportView
                    projectUuid={projectUuid}
                    reportUuid={pane.reportUuid}
                    companyName={pane.companyName}
                    onBack={() => dispatch({ type: "close_comparable" })}
                  />
                )}
                {pane.view === "report" && (
                  <ReportView
                    projectUuid={projectUuid}
                    reportUuid={pane.reportUuid}
                    onBack={() => dispatch({ type: "close_report" })}
                    onOpenComparable={(companyName) =>
                      dispatch({ type: "open_comparable", reportUuid: pane.reportUuid, companyName })
                    }
                  />
                )}
                {pane.view === "document" && (
                  <DocumentSummaryView
                    projectUuid={projectUuid}
                    documentCuid={pane.documentCuid}
                    onBack={() => dispatch({ type: "close_document" })}
                  />
                )}
                {pane.view === "chat" && (
                  <ProjectChat
                    project={project}
                    onOpenDocument={open_document}
                    onOpenReport={open_report}
                    onOpenArtifact={open_artifact}
                  />
                )}
              </ErrorBoundary>
            </div>
          </ResizablePanel>
          <ResizableHandle withHandle />
          <ResizablePanel defaultSize="42%" minSize={260} className="min-w-0">
            <ResizablePanelGroup orientation="vertical" data-pane="right">
              {[
                <ResearchPanel
                  projectUuid={projectUuid}
                  projectName={project.name ?? ""}
                  projectSubjectKind={project.subjectKind ?? null}
                  openReportUuid={panes.openReport}
                  onReportGone={() => dispatch({ type: "close_report" })}
                  onOpenReport={open_report}
                  onOpenComparable={(report, companyName) =>
                    dispatch({ type: "open_comparable", reportUuid: report.uuid, companyName })
                  }
                />,
                <UploadsPanel projectUuid={projectUuid} selectedCuid={panes.openDocument} onSelect={open_document} />,
                <DocumentsPanel
                  projectUuid={projectUuid}
                  selectedCuid={panes.openArtifact}
                  onOpen={open_artifact}
                  onGone={close_artifact}
                />,
              ].map((panel, i) => [
                i > 0 && <ResizableHandle key={`handle-${i}`} />,
                <ResizablePanel key={i} defaultSize="20%" minSize={76} className="min-h-0">
                  <ErrorBoundary resetKey={projectUuid}>{panel}</ErrorBoundary>
                </ResizablePanel>,
              ])}
            </ResizablePanelGroup>
          </ResizablePanel>
        </ResizablePanelGroup>
      </NoteCaptureProvider>
    </div>
  );
}

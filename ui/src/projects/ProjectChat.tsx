import type { ProjectListItem, ReportListItem } from "../native/records";

export interface ProjectChatProps {
  project: ProjectListItem;
  onOpenDocument: (cuid: string) => void;
  onOpenReport: (report: ReportListItem) => void;
  onOpenArtifact: (cuid: string) => void;
}

export function ProjectChat(_props: ProjectChatProps) {
  return null;
}

import type { ReportListItem } from "../native/records";

export interface ResearchPanelProps {
  projectUuid: string;
  projectName: string;
  projectSubjectKind: string | null;
  openReportUuid: string | null;
  onReportGone: () => void;
  onOpenReport: (report: ReportListItem) => void;
  onOpenComparable: (report: ReportListItem, companyName: string) => void;
}

export function ResearchPanel(_props: ResearchPanelProps) {
  return null;
}

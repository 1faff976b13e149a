export interface ReportViewProps {
  projectUuid: string;
  reportUuid: string;
  onBack: () => void;
  onOpenComparable: (companyName: string) => void;
}

export function ReportView(_props: ReportViewProps) {
  return null;
}

export interface ComparableReportViewProps {
  projectUuid: string;
  reportUuid: string;
  companyName: string;
  onBack: () => void;
}

export function ComparableReportView(_props: ComparableReportViewProps) {
  return null;
}

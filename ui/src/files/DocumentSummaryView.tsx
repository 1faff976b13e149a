export interface DocumentSummaryViewProps {
  projectUuid: string;
  documentCuid: string;
  onBack: () => void;
}

export function DocumentSummaryView(_props: DocumentSummaryViewProps) {
  return null;
}

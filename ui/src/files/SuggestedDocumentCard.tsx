export interface SuggestedDocument {
  templateSku: string;
  templateName?: string | null;
  context?: string | null;
}

export interface StartedDocument {
  cuid: string;
  title: string;
}

export interface SuggestedDocumentCardProps {
  suggestion: SuggestedDocument;
  projectUuid: string | null;
  started: StartedDocument | null;
  onStarted: (cuid: string, title: string) => void;
  onOpenArtifact: (cuid: string) => void;
}

export function SuggestedDocumentCard(_props: SuggestedDocumentCardProps) {
  return null;
}

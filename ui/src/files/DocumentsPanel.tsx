export interface DocumentsPanelProps {
  projectUuid: string;
  selectedCuid: string | null;
  onOpen: (cuid: string) => void;
  onGone: () => void;
}

export function DocumentsPanel(_props: DocumentsPanelProps) {
  return null;
}

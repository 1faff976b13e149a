export interface DocumentWriterProps {
  projectUuid: string;
  artifactCuid: string;
  onBack: () => void;
  onGone: () => void;
}

export function DocumentWriter(_props: DocumentWriterProps) {
  return null;
}

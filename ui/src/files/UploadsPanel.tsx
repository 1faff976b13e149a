export interface UploadsPanelProps {
  projectUuid: string;
  selectedCuid: string | null;
  onSelect: (cuid: string | null) => void;
}

export function UploadsPanel(_props: UploadsPanelProps) {
  return null;
}

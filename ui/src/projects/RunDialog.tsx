export interface RunDialogProps {
  projectUuid: string;
  projectName: string;
  projectSubjectKind?: string | null;
  sku: string | null;
  productName: string;
  initialAnswers?: Record<string, string>;
  onOpenChange: (open: boolean) => void;
  onStarted: () => void;
  onGateReady: (reportUuid: string) => void;
}

export function RunDialog(_props: RunDialogProps) {
  return null;
}

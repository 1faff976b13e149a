import {
  ConfirmDialog,
  ConfirmDialogAction,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import type { ArtifactSummary } from "../native/records";

export interface RemoveDocumentDialogProps {
  document: ArtifactSummary | null;
  onKeep: () => void;
  onRemove: (document: ArtifactSummary) => void;
}

export function RemoveDocumentDialog({ document, onKeep, onRemove }: RemoveDocumentDialogProps) {
  return (
    <ConfirmDialog open={document !== null} onOpenChange={(open) => !open && onKeep()}>
      <ConfirmDialogContent size="sm">
        <ConfirmDialogHeader>
          <ConfirmDialogTitle>{`Remove "${document?.title ?? ""}"?`}</ConfirmDialogTitle>
          <ConfirmDialogDescription>
            The document and its sections are removed. The material it was written from is not touched.
          </ConfirmDialogDescription>
        </ConfirmDialogHeader>
        <ConfirmDialogFooter>
          <ConfirmDialogCancel>Keep</ConfirmDialogCancel>
          <ConfirmDialogAction variant="destructive" onClick={() => document && onRemove(document)}>
            Remove
          </ConfirmDialogAction>
        </ConfirmDialogFooter>
      </ConfirmDialogContent>
    </ConfirmDialog>
  );
}

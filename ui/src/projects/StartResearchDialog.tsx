import type { ProjectProduct } from "../native/records";
import { Button } from "../kit/Button";
import {
  ConfirmDialog,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import { Spinner } from "../kit/Spinner";

export interface StartResearchDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  projectName: string;
  runnable: readonly ProjectProduct[];
  starting: boolean;
  runError: string | null;
  onStart: () => void;
}

/** Asks before every runnable product of the project is started. */
export function StartResearchDialog({ open, onOpenChange, projectName, runnable, starting, runError, onStart }: StartResearchDialogProps) {
  const one = runnable.length === 1;
  return (
    <ConfirmDialog open={open} onOpenChange={onOpenChange}>
      <ConfirmDialogContent>
        <ConfirmDialogHeader>
          <ConfirmDialogTitle>{`Start ${one ? "this research" : `all ${runnable.length} research agents`}?`}</ConfirmDialogTitle>
          <ConfirmDialogDescription>
            {`This runs ${one ? "the agent" : "every agent"} below against ${projectName}. Findings arrive under Research, cited back to their sources.`}
          </ConfirmDialogDescription>
        </ConfirmDialogHeader>
        <ul className="list-disc pl-5 text-sm">
          {runnable.map((product) => (
            <li key={product.cuid}>{product.name}</li>
          ))}
        </ul>
        {runError && <p className="text-sm whitespace-pre-line text-destructive">{`That did not start: ${runError}`}</p>}
        <ConfirmDialogFooter>
          <ConfirmDialogCancel>Not yet</ConfirmDialogCancel>
          {/* A plain button: the dialog stays open until the start has answered. */}
          <Button disabled={starting} onClick={onStart}>
            {starting ? (
              <>
                <Spinner />
                Starting…
              </>
            ) : one ? (
              "Start research"
            ) : (
              "Start all"
            )}
          </Button>
        </ConfirmDialogFooter>
      </ConfirmDialogContent>
    </ConfirmDialog>
  );
}

import { useState, type MouseEvent } from "react";
import * as native from "../native/command_bindings";
import type { ProjectListItem } from "../native/records";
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

export interface RemoveProjectDialogProps {
  project: ProjectListItem | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onRemoved: (uuid: string) => void;
}

/** Asks before removing a project; stays open, whatever is pressed, while the removal runs. */
export function RemoveProjectDialog({ project, open, onOpenChange, onRemoved }: RemoveProjectDialogProps) {
  const [removing, set_removing] = useState(false);
  const [error, set_error] = useState<string | null>(null);

  const request_open_change = (next: boolean) => {
    if (removing) return;
    if (!next) set_error(null);
    onOpenChange(next);
  };

  const remove = (event: MouseEvent) => {
    // The primitive would close the dialog on its own; closing is ours to decide.
    event.preventDefault();
    const uuid = project?.uuid;
    if (!uuid || removing) return;
    set_removing(true);
    set_error(null);
    native
      .projects_remove(uuid)
      .then(
        () => {
          onOpenChange(false);
          onRemoved(uuid);
        },
        (failure) => set_error(String(failure)),
      )
      .finally(() => set_removing(false));
  };

  return (
    <ConfirmDialog open={open} onOpenChange={request_open_change}>
      <ConfirmDialogContent onEscapeKeyDown={(event) => removing && event.preventDefault()}>
        <ConfirmDialogHeader>
          <ConfirmDialogTitle>{`Remove ${project?.name ?? ""}?`}</ConfirmDialogTitle>
          <ConfirmDialogDescription>
            This removes the project from your workspace and all data is lost. You can add it again, but the intake
            will run from scratch — nothing gathered so far is restored.
          </ConfirmDialogDescription>
        </ConfirmDialogHeader>
        {error !== null && <p className="text-sm text-destructive">{error}</p>}
        <ConfirmDialogFooter>
          <ConfirmDialogCancel disabled={removing}>Keep it</ConfirmDialogCancel>
          <ConfirmDialogAction variant="destructive" disabled={removing} onClick={remove}>
            {removing ? "Removing…" : "Remove project"}
          </ConfirmDialogAction>
        </ConfirmDialogFooter>
      </ConfirmDialogContent>
    </ConfirmDialog>
  );
}

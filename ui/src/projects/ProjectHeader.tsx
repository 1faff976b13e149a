import { useState } from "react";
import { Button } from "../kit/Button";
import type { ProjectListItem } from "../native/records";
import { PanelRightIcon, Trash2Icon } from "../kit/icons";
import { MonitorsPopover } from "./MonitorsPopover";
import { ProjectDetailsDrawer } from "./ProjectDetailsDrawer";
import { RemoveProjectDialog } from "./RemoveProjectDialog";

export interface ProjectHeaderProps {
  item: ProjectListItem;
  onRemoved: () => void;
}

/** The open project's actions in the header row: monitor news, removal, details. */
export function ProjectHeader({ item, onRemoved }: ProjectHeaderProps) {
  const [removing, set_removing] = useState(false);
  const [details, set_details] = useState(false);
  return (
    <div className="flex shrink-0 items-center gap-1">
      {item.uuid && <MonitorsPopover projectUuid={item.uuid} />}
      <Button variant="ghost" size="icon-sm" title="Remove project" aria-label="Remove project" onClick={() => set_removing(true)}>
        <Trash2Icon />
      </Button>
      <Button variant="ghost" size="icon-sm" title="Project details" aria-label="Project details" onClick={() => set_details(true)}>
        <PanelRightIcon />
      </Button>
      <RemoveProjectDialog project={item} open={removing} onOpenChange={set_removing} onRemoved={onRemoved} />
      <ProjectDetailsDrawer project={item} open={details} onOpenChange={set_details} />
    </div>
  );
}

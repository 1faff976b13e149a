import type { ProjectListItem } from "../native/records";
import { Badge } from "../kit/Badge";
import { Button } from "../kit/Button";
import { added_date, listing_label } from "./project_labels";

export interface ProjectListProps {
  /** Already in display order; null while the first load runs. */
  projects: ProjectListItem[] | null;
  loadError: string | null;
  actionError: string | null;
  busy: boolean;
  onOpenIntake: () => void;
  onOpenProject: (uuid: string) => void;
  onRemove: (project: ProjectListItem) => void;
}

export function ProjectList(props: ProjectListProps) {
  const { projects, loadError, actionError } = props;
  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-8">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight">Projects</h1>
          <p className="text-sm text-muted-foreground">Companies you and your organization are tracking.</p>
        </div>
        <Button onClick={props.onOpenIntake}>Add Project</Button>
      </div>
      {loadError !== null && <p className="error">{loadError}</p>}
      {actionError !== null && <p className="error">{actionError}</p>}
      {projects === null && loadError === null && <p className="dim">Loading projects…</p>}
      {projects !== null && projects.length === 0 && loadError === null && (
        <div className="flex flex-col items-start gap-3 rounded-xl border p-6">
          <h2 className="text-lg font-medium">No projects yet</h2>
          <p className="text-sm text-muted-foreground">
            A project is where Vaxel gathers and tracks research on a subject. The first kind follows a company —
            identified against public registers before anything is saved, so the legal entity and any listing are
            established rather than assumed.
          </p>
          <Button onClick={props.onOpenIntake}>Add Project</Button>
        </div>
      )}
      {projects !== null && projects.length > 0 && (
        <ul className="flex flex-col divide-y rounded-xl border" aria-label="Projects">
          {projects.map((project, index) => (
            <ProjectRow
              key={project.uuid ?? `#${index}`}
              project={project}
              busy={props.busy}
              onOpen={props.onOpenProject}
              onRemove={props.onRemove}
            />
          ))}
        </ul>
      )}
    </div>
  );
}

function ProjectRow({ project, busy, onOpen, onRemove }: {
  project: ProjectListItem;
  busy: boolean;
  onOpen: (uuid: string) => void;
  onRemove: (project: ProjectListItem) => void;
}) {
  const entity = project.primaryEntity;
  const listing = entity?.listing;
  const uuid = project.uuid;
  const details = [
    entity?.domain ? <span className="font-mono">{entity.domain}</span> : null,
    listing_label(entity),
    `Added ${added_date(project.createdAt)}`,
    project.scope === "personal" ? "Only you" : null,
  ].filter((part) => part !== null);
  return (
    <li className="flex items-center gap-3 px-4 py-3" data-project-uuid={uuid ?? undefined}>
      <button
        type="button"
        data-slot="project-open"
        className="flex min-w-0 flex-1 flex-col gap-0.5 text-left"
        onClick={() => uuid && onOpen(uuid)}
      >
        <span className="truncate font-medium" title={project.name ?? undefined}>
          {project.name}
        </span>
        <span className="flex flex-wrap items-center gap-1.5 text-xs text-muted-foreground" data-slot="project-details">
          {details.map((part, index) => (
            <span key={index} className="contents">
              {index > 0 && <span aria-hidden="true">·</span>}
              <span>{part}</span>
            </span>
          ))}
        </span>
      </button>
      <div className="flex shrink-0 items-center gap-2">
        {listing?.ticker && (
          <span className="font-mono text-xs text-muted-foreground">
            {listing.ticker}
            {listing.exchangeMic ? ` ${listing.exchangeMic}` : ""}
          </span>
        )}
        {listing?.registryBacked === true && (
          <Badge variant="secondary" title="Confirmed against public company registers">
            Verified
          </Badge>
        )}
        <Button
          variant="ghost"
          size="icon-sm"
          title="Remove project"
          aria-label={`Remove ${project.name ?? ""}`}
          disabled={busy}
          onClick={() => onRemove(project)}
        >
          ×
        </Button>
      </div>
    </li>
  );
}

import type { ProjectListItem, UserProfile } from "../native/records";
import { Button } from "../kit/Button";
import { EmptyContent, EmptyDescription, EmptyHeader, EmptyIcon, EmptyState, EmptyTitle } from "../kit/EmptyState";
import { FolderOpenIcon, PinOffIcon } from "../kit/icons";
import { NotesList } from "../files/NotesList";

export interface HomePageProps {
  profile: UserProfile | null;
  projects: ProjectListItem[] | null;
  pinnedUuids: ReadonlySet<string>;
  onTogglePin: (uuid: string) => void;
  onOpenIntake: () => void;
  onOpenProject: (uuid: string) => void;
}

/** The home view: a welcome before the first project, else the pinned projects and the notes. */
export function HomePage({ profile, projects, pinnedUuids, onTogglePin, onOpenIntake, onOpenProject }: HomePageProps) {
  if (projects === null) return <p className="dim">Loading…</p>;
  if (projects.length === 0) {
    return (
      <EmptyState>
        <EmptyHeader>
          <EmptyIcon variant="icon">
            <FolderOpenIcon />
          </EmptyIcon>
          <EmptyTitle>{profile?.name ? `Welcome, ${profile.name}` : "Welcome"}</EmptyTitle>
          <EmptyDescription>
            A project is where Vaxel gathers and tracks research — on a company, a market, or a topic. Everything it
            finds lands there, cited back to where it came from, and you can ask questions of it as it grows.
          </EmptyDescription>
        </EmptyHeader>
        <EmptyContent>
          <Button onClick={onOpenIntake}>Start First Project</Button>
        </EmptyContent>
      </EmptyState>
    );
  }
  const pinned = projects.filter((p) => p.uuid != null && pinnedUuids.has(p.uuid));
  return (
    <div className="flex flex-col gap-8">
      <section className="flex flex-col gap-3">
        <h2>Pinned Projects</h2>
        {pinned.length === 0 ? (
          <p className="dim">Pinned projects keep the work you care about most front and center.</p>
        ) : (
          <div className="grid grid-cols-[repeat(auto-fill,minmax(14rem,1fr))] gap-3">
            {pinned.map((project) => (
              <PinnedProjectCard
                key={project.uuid}
                project={project}
                onOpen={onOpenProject}
                onUnpin={onTogglePin}
              />
            ))}
          </div>
        )}
      </section>
      <NotesList onOpenProject={onOpenProject} />
    </div>
  );
}

/** A pinned project: the card opens it; the unpin button beside it only unpins. */
function PinnedProjectCard({ project, onOpen, onUnpin }: {
  project: ProjectListItem;
  onOpen: (uuid: string) => void;
  onUnpin: (uuid: string) => void;
}) {
  const uuid = project.uuid as string;
  const ticker = project.primaryEntity?.listing?.ticker;
  const description = project.primaryEntity?.description;
  return (
    <div className="group relative rounded-xl border bg-card shadow-sm hover:bg-accent/40" data-pinned-uuid={uuid}>
      <button
        type="button"
        data-slot="pinned-project"
        className="flex w-full flex-col items-start gap-1 p-4 pr-10 text-left"
        onClick={() => onOpen(uuid)}
      >
        <span className="flex w-full min-w-0 items-center gap-2">
          <span className="truncate font-medium">{project.name}</span>
          {ticker && <span className="rounded border px-1 font-mono text-[11px] text-muted-foreground">{ticker}</span>}
        </span>
        {description && <span className="line-clamp-2 text-sm text-muted-foreground">{description}</span>}
      </button>
      <Button
        variant="ghost"
        size="icon-xs"
        title="Unpin"
        aria-label={`Unpin ${project.name ?? ""}`}
        className="absolute top-2 right-2 opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
        onClick={() => onUnpin(uuid)}
      >
        <PinOffIcon />
      </Button>
    </div>
  );
}

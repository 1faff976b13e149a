import { useEffect, useState, type ReactNode } from "react";
import type { ProjectListItem, UserProfile } from "../native/records";
import { merge_classes } from "../kit/merge_classes";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "../kit/Collapsible";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../kit/menus";
import {
  ChevronDownIcon,
  DownloadIcon,
  EllipsisVerticalIcon,
  ExternalLinkIcon,
  PinIcon,
  PinOffIcon,
  PlusIcon,
  Trash2Icon,
} from "../kit/icons";
import type { BriefCategory } from "../feeds/brief_categories";
import type { Route } from "./shell_state";
import { load_daily_brief_open, save_daily_brief_open } from "./rail_storage";
import { AccountMenu } from "./AccountMenu";
import { OverageDialog, PaymentMethodDialog, RemoveProjectDialog, useWalletWatcher } from "./mount_points";
import { listen_overage_needed } from "../billing/billing_events";

export interface RailProps {
  route: Route;
  onNavigate: (route: Route) => void;
  projects: ProjectListItem[] | null;
  briefCategories: readonly BriefCategory[];
  onAddProject: () => void;
  pinnedUuids: ReadonlySet<string>;
  onTogglePin: (uuid: string) => void;
  onProjectRemoved: (uuid: string) => void;
  profile: UserProfile | null;
  onHelp: () => void;
  onSignOut: () => void;
}

const ROW =
  "flex w-full min-w-0 items-center gap-2 rounded-md px-2.5 py-1.5 text-left text-[13.5px] text-rail-muted hover:bg-rail-hover hover:text-rail-foreground focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-rail-foreground";
const CURRENT = "bg-rail-active font-semibold text-rail-foreground hover:bg-rail-active";
const CAPTION = "text-[11px] font-bold uppercase tracking-[0.08em] text-rail-muted";

function RailRow({ current, title, onClick, className, children }: {
  current: boolean;
  title?: string;
  onClick: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-current={current ? "page" : undefined}
      title={title}
      onClick={onClick}
      className={merge_classes(ROW, current && CURRENT, className)}
    >
      {children}
    </button>
  );
}

export function Rail(props: RailProps) {
  const { route, onNavigate, projects, briefCategories, pinnedUuids } = props;
  const [removing, set_removing] = useState<ProjectListItem | null>(null);
  const [brief_open, set_brief_open] = useState(() => load_daily_brief_open());
  const [agents_needed, set_agents_needed] = useState<number | null>(null);
  const [payment_open, set_payment_open] = useState(false);
  const wallet = useWalletWatcher();

  // A second request while the dialog is open replaces the number.
  useEffect(() => listen_overage_needed(set_agents_needed), []);

  const toggle_brief = (open: boolean) => {
    set_brief_open(open);
    save_daily_brief_open(open);
  };

  return (
    <div className="flex min-h-0 flex-col border-r border-rail-border bg-rail text-rail-foreground">
      <nav aria-label="Primary" className="flex min-h-0 flex-1 flex-col overflow-y-auto px-2 pb-3 scrollbar-thin">
        <RailRow current={route.view === "home"} onClick={() => onNavigate({ view: "home" })} className="text-[14.5px]">
          Home
        </RailRow>

        <section className="mt-[18px] flex flex-col gap-0.5">
          <div className="flex items-center justify-between px-2.5 pb-1">
            <span className={CAPTION}>Projects</span>
            {projects !== null && projects.length > 0 && (
              <button
                type="button"
                aria-label="Add project"
                title="Add project"
                onClick={props.onAddProject}
                className="inline-flex size-5 items-center justify-center rounded text-rail-muted hover:bg-rail-hover hover:text-rail-foreground"
              >
                <PlusIcon className="size-3.5" />
              </button>
            )}
          </div>
          {projects === null ? (
            <p className="px-2.5 text-[13.5px] text-rail-muted">Loading…</p>
          ) : projects.length === 0 ? (
            <p className="px-2.5 text-[13.5px] text-rail-muted">No Projects</p>
          ) : (
            projects.map((project, index) => (
              <ProjectRow
                key={project.uuid ?? project.name ?? `#${index}`}
                project={project}
                current={route.view === "project" && project.uuid != null && route.uuid === project.uuid}
                pinned={project.uuid != null && pinnedUuids.has(project.uuid)}
                onOpen={() => project.uuid != null && onNavigate({ view: "project", uuid: project.uuid })}
                onTogglePin={() => project.uuid != null && props.onTogglePin(project.uuid)}
                onDelete={() => set_removing(project)}
              />
            ))
          )}
        </section>

        <Collapsible open={brief_open} onOpenChange={toggle_brief} className="mt-[18px]">
          <CollapsibleTrigger className="flex w-full items-center gap-1 px-2.5 pb-1 text-left">
            <span className={CAPTION}>Daily Brief</span>
            <ChevronDownIcon
              className={merge_classes("size-3.5 text-rail-muted transition-transform", !brief_open && "-rotate-90")}
            />
          </CollapsibleTrigger>
          <CollapsibleContent className="flex flex-col gap-0.5">
            <RailRow
              current={route.view === "briefs" && route.category === "all"}
              onClick={() => onNavigate({ view: "briefs", category: "all" })}
            >
              All Stories
            </RailRow>
            {briefCategories.map(([key, label]) => (
              <RailRow
                key={key}
                title={label}
                current={route.view === "briefs" && route.category === key}
                onClick={() => onNavigate({ view: "briefs", category: key })}
              >
                <span className="truncate">{label}</span>
              </RailRow>
            ))}
          </CollapsibleContent>
        </Collapsible>
      </nav>

      <AccountMenu
        profile={props.profile}
        onSettings={() => onNavigate({ view: "settings" })}
        onBilling={() => onNavigate({ view: "billing" })}
        balance={wallet.balance}
        onHelp={props.onHelp}
        onSignOut={props.onSignOut}
      />

      <RemoveProjectDialog
        project={removing}
        open={removing !== null}
        onOpenChange={(open) => !open && set_removing(null)}
        onRemoved={(uuid) => {
          set_removing(null);
          props.onProjectRemoved(uuid);
        }}
      />
      {/* The billing dialogs' code loads the first time one opens. */}
      {agents_needed !== null && (
        <OverageDialog
          agentsNeeded={agents_needed}
          onOpenChange={(open) => !open && set_agents_needed(null)}
          publishableKey={wallet.publishableKey}
          card={wallet.card}
          onResolved={wallet.refreshAfterPurchase}
          onNeedsCard={() => set_payment_open(true)}
        />
      )}
      {payment_open && (
        <PaymentMethodDialog
          open={payment_open}
          onOpenChange={set_payment_open}
          publishableKey={wallet.publishableKey}
          onSaved={wallet.refreshAfterCardSaved}
        />
      )}
    </div>
  );
}

function ProjectRow({ project, current, pinned, onOpen, onTogglePin, onDelete }: {
  project: ProjectListItem;
  current: boolean;
  pinned: boolean;
  onOpen: () => void;
  onTogglePin: () => void;
  onDelete: () => void;
}) {
  const [menu_open, set_menu_open] = useState(false);
  const name = project.name ?? "";
  const ticker = project.primaryEntity?.listing?.ticker;
  return (
    <div className="group/row relative flex items-center">
      <RailRow current={current} title={name} onClick={onOpen} className="pr-8">
        <span className="min-w-0 truncate">{name}</span>
        {ticker && (
          <span className="shrink-0 rounded border border-rail-border px-1 font-mono text-[10.5px]">{ticker}</span>
        )}
      </RailRow>
      <DropdownMenu open={menu_open} onOpenChange={set_menu_open}>
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            aria-label={`${name} options`}
            title="Project options"
            onClick={(event) => event.stopPropagation()}
            className={merge_classes(
              "absolute right-1 inline-flex size-6 items-center justify-center rounded text-rail-muted opacity-0 hover:bg-rail-hover hover:text-rail-foreground focus-visible:opacity-100 group-hover/row:opacity-100",
              menu_open && "opacity-100",
            )}
          >
            <EllipsisVerticalIcon className="size-4" />
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent>
          <DropdownMenuItem onSelect={onOpen}>
            <ExternalLinkIcon />
            Open
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={onTogglePin}>
            {pinned ? <PinOffIcon /> : <PinIcon />}
            {pinned ? "Unpin" : "Pin"}
          </DropdownMenuItem>
          <DropdownMenuItem disabled>
            <DownloadIcon />
            Download
          </DropdownMenuItem>
          <DropdownMenuItem variant="destructive" onSelect={onDelete}>
            <Trash2Icon />
            Delete
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}

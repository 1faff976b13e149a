import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import * as native from "../native/command_bindings";
import type { ProjectListItem } from "../native/records";
import { IntakeConversation } from "./IntakeConversation";
import type { NewProject } from "./new_project";
import { ProjectList } from "./ProjectList";
import { ProjectWorkspace } from "./ProjectWorkspace";
import { order_by_created } from "./project_labels";
import { initial_panes, panes_reducer } from "./workspace_panes";

export interface ProjectsPageProps {
  selectedUuid: string | null;
  intakeOpen: boolean;
  /** Raised by the shell after a removal through a dialog (header or rail): the page loads its list again. */
  reloadCount: number;
  onChanged: () => void;
  onOpenProject: (uuid: string) => void;
  onBackToList: () => void;
  onOpenIntake: () => void;
}

const error_text = (error: unknown) => String(error);

/**
 * The projects and project routes: the list, the intake, and the workspace of
 * the selected project. One page serves both routes, so its list and its
 * readers survive moving between them.
 */
export function ProjectsPage(props: ProjectsPageProps) {
  const { selectedUuid, intakeOpen, reloadCount, onChanged, onOpenProject, onBackToList } = props;
  const [projects, set_projects] = useState<ProjectListItem[] | null>(null);
  const [load_error, set_load_error] = useState<string | null>(null);
  const [own_reloads, set_own_reloads] = useState(0);
  const [busy, set_busy] = useState(false);
  const [action_error, set_action_error] = useState<string | null>(null);
  const [panes, dispatch] = useReducer(panes_reducer, selectedUuid, initial_panes);

  // A change of project clears the readers before anything of the new one draws.
  if (panes.projectUuid !== selectedUuid) dispatch({ type: "project_changed", projectUuid: selectedUuid });

  // A failed list removal must not read as a failed creation in the intake.
  const [intake_was_open, set_intake_was_open] = useState(intakeOpen);
  if (intake_was_open !== intakeOpen) {
    set_intake_was_open(intakeOpen);
    if (intakeOpen) set_action_error(null);
  }

  // Where the user is, read by answers that arrive later: they navigate only
  // from the route the action started on, and never after the page has gone.
  const route_key = `${selectedUuid ?? ""}|${intakeOpen}`;
  const current_route = useRef(route_key);
  current_route.current = route_key;
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const still_on = (key: string) => mounted.current && current_route.current === key;

  useEffect(() => {
    let live = true;
    native.projects_list(100).then(
      (answer) => live && set_projects(answer?.items ?? []),
      (error) => live && set_load_error(error_text(error)),
    );
    return () => {
      live = false;
    };
  }, [own_reloads, reloadCount]);

  // One creation or list removal at a time, decided before the next render.
  const in_flight = useRef(false);
  const begin_action = () => {
    if (in_flight.current) return false;
    in_flight.current = true;
    set_busy(true);
    set_action_error(null);
    return true;
  };
  const end_action = () => {
    in_flight.current = false;
    set_busy(false);
  };

  const create = useCallback(
    (project: NewProject) => {
      if (!begin_action()) return;
      const started_on = current_route.current;
      native
        .projects_create({
          name: project.name ?? null,
          kind: "company",
          subjectKind: project.subjectKind ?? null,
          entity: project.entity ?? null,
          products: project.products ?? null,
          openingRecommendation: project.openingRecommendation ?? null,
        })
        .then(
          (reply) => {
            set_projects(null);
            set_own_reloads((n) => n + 1);
            onChanged();
            const uuid = (reply as { project?: { uuid?: unknown } } | null)?.project?.uuid;
            if (typeof uuid === "string" && still_on(started_on)) onOpenProject(uuid);
          },
          (error) => set_action_error(error_text(error)),
        )
        .finally(end_action);
    },
    [onChanged, onOpenProject],
  );

  const remove = (project: ProjectListItem) => {
    const uuid = project.uuid;
    if (!uuid || !begin_action()) return;
    const started_on = current_route.current;
    native
      .projects_remove(uuid)
      .then(
        () => {
          set_projects((list) => list && list.filter((p) => p.uuid !== uuid));
          if (still_on(started_on)) onBackToList();
          onChanged();
        },
        (error) => set_action_error(error_text(error)),
      )
      .finally(end_action);
  };

  const ordered = useMemo(() => (projects === null ? null : order_by_created(projects)), [projects]);

  if (selectedUuid === null && intakeOpen) {
    return <IntakeConversation onCreate={create} busy={busy} error={action_error} />;
  }
  if (selectedUuid !== null) {
    const project = projects?.find((p) => p.uuid === selectedUuid);
    if (!project) {
      return (
        <p className="dim p-8">
          {load_error !== null ? `Couldn’t load this project: ${load_error}` : "Loading project…"}
        </p>
      );
    }
    return <ProjectWorkspace project={project} projectUuid={selectedUuid} panes={panes} dispatch={dispatch} />;
  }
  return (
    <ProjectList
      projects={ordered}
      loadError={load_error}
      actionError={action_error}
      busy={busy}
      onOpenIntake={props.onOpenIntake}
      onOpenProject={onOpenProject}
      onRemove={remove}
    />
  );
}

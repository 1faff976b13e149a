import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import * as native from "../native/command_bindings";
import { invoke_command, type Unsubscribe } from "../native/ipc";
import { Toaster } from "../kit/Toaster";
import { PanelLeftIcon } from "../kit/icons";
import logo_url from "../assets/vaxel-logo.png";
import { brief_categories_of } from "../feeds/brief_categories";
import { INITIAL_SHELL_STATE, shell_reducer, type Route } from "./shell_state";
import { error_text } from "../native/error_text";
import { load_pinned_projects, save_pinned_projects } from "./rail_storage";
import { SignInGate } from "./SignInGate";
import { SettingsView } from "./SettingsView";
import { Breadcrumbs } from "./Breadcrumbs";
import { Rail } from "./Rail";
import { use_external_links } from "./external_links";
import { report_first_paint } from "./first_paint";
import {
  BillingPage,
  DailyBriefPage,
  HomePage,
  ProjectHeader,
  ProjectsPage,
  ReportWatcher,
  UpdateBanner,
} from "./mount_points";

export function AppShell() {
  const [state, dispatch] = useReducer(shell_reducer, INITIAL_SHELL_STATE);
  const [sidebar_expanded, set_sidebar_expanded] = useState(true);
  const [reload_counter, set_reload_counter] = useState(0);
  // Removals through a dialog (header, rail) happen outside the projects page, which keeps its own list.
  const [dialog_removals, set_dialog_removals] = useState(0);
  const [pinned, set_pinned] = useState<ReadonlySet<string>>(() => load_pinned_projects());
  const [busy, set_busy] = useState(false);
  const epoch = useRef(state.epoch);
  epoch.current = state.epoch;

  use_external_links();

  // Start: ask for the status and subscribe to both auth events, without waiting in between.
  useEffect(() => {
    let mounted = true;
    const subscriptions: Promise<Unsubscribe>[] = [];
    native.auth_status().then(
      (status) => mounted && dispatch({ type: "auth_status_answered", status }),
      (error) => mounted && dispatch({ type: "auth_status_failed", error: error_text(error) }),
    );
    subscriptions.push(native.listen_auth_changed((status) => dispatch({ type: "auth_changed", status })));
    subscriptions.push(native.listen_auth_error((message) => dispatch({ type: "auth_error", message: String(message) })));
    return () => {
      mounted = false;
      for (const subscription of subscriptions) {
        subscription.then((unsubscribe) => unsubscribe()).catch(() => {});
      }
    };
  }, []);

  const first_screen_shown = state.gate !== "loading";
  useEffect(() => {
    if (first_screen_shown) report_first_paint();
  }, [first_screen_shown]);

  const signed_in = state.gate === "signed-in";

  // Loads that belong to the signed-in state drop their answers once it is left.
  useEffect(() => {
    if (!signed_in) return;
    let live = true;
    native.projects_list(100).then(
      (answer) => live && dispatch({ type: "projects_loaded", projects: answer?.items ?? [] }),
      () => live && dispatch({ type: "projects_loaded", projects: [] }),
    );
    return () => {
      live = false;
    };
  }, [signed_in, reload_counter]);

  useEffect(() => {
    if (!signed_in) return;
    let live = true;
    native.briefs_list(50).then(
      (answer) => live && dispatch({ type: "categories_loaded", categories: brief_categories_of(answer?.items ?? []) }),
      () => live && dispatch({ type: "categories_loaded", categories: [] }),
    );
    native.user_profile().then(
      (profile) => live && dispatch({ type: "profile_loaded", profile }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [signed_in]);

  const navigate = useCallback((route: Route) => dispatch({ type: "navigate", route }), []);
  const reload_projects = useCallback(() => set_reload_counter((n) => n + 1), []);
  const open_intake = useCallback(() => navigate({ view: "projects", intake: true }), [navigate]);
  const open_project = useCallback((uuid: string) => navigate({ view: "project", uuid }), [navigate]);

  const sign_in = () => {
    dispatch({ type: "sign_in_started" });
    native.start_sign_in().catch((error) => dispatch({ type: "sign_in_failed", error: error_text(error) }));
  };
  const sign_up = () => {
    native.open_sign_up().catch((error) => dispatch({ type: "error", error: error_text(error) }));
  };
  const help = useCallback(() => {
    native.open_help().catch((error) => dispatch({ type: "error", error: error_text(error) }));
  }, []);
  const sign_out = useCallback(() => {
    set_busy(true);
    native
      .sign_out()
      .catch(() => {})
      .finally(() => set_busy(false));
  }, []);
  const check_session = () => {
    const asked_in = epoch.current;
    set_busy(true);
    dispatch({ type: "clear_error" });
    native
      .whoami()
      .then(
        (session) => dispatch({ type: "session_checked", session, epoch: asked_in }),
        (error) => dispatch({ type: "error", error: error_text(error) }),
      )
      .finally(() => set_busy(false));
  };

  const toggle_pinned_project = useCallback((uuid: string) => {
    set_pinned((previous) => {
      const next = new Set(previous);
      if (!next.delete(uuid)) next.add(uuid);
      save_pinned_projects(next);
      return next;
    });
  }, []);

  const route = state.route;
  const on_project_removed = useCallback(
    (uuid: string) => {
      reload_projects();
      set_dialog_removals((n) => n + 1);
      set_pinned((previous) => {
        if (!previous.has(uuid)) return previous;
        const next = new Set(previous);
        next.delete(uuid);
        save_pinned_projects(next);
        return next;
      });
      if (route.view === "project" && route.uuid === uuid) navigate({ view: "projects" });
    },
    [reload_projects, navigate, route],
  );

  const on_header_removal = useCallback(() => {
    navigate({ view: "projects" });
    reload_projects();
    set_dialog_removals((n) => n + 1);
  }, [navigate, reload_projects]);

  if (state.gate === "loading") {
    return (
      <div className="gate">
        <p className="dim">Checking session…</p>
      </div>
    );
  }
  if (state.gate !== "signed-in") {
    return (
      <SignInGate
        state={state.gate}
        error={state.error}
        onSignIn={sign_in}
        onSignUp={sign_up}
        onCancel={() => dispatch({ type: "sign_in_cancelled" })}
      />
    );
  }

  const sidebar_label = sidebar_expanded ? "Collapse sidebar" : "Expand sidebar";
  const open_item =
    route.view === "project" ? (state.projects ?? []).find((p) => p.uuid === route.uuid) : undefined;

  return (
    <>
      <div
        // The frame never scrolls as a whole, not even to bring something into view: only its panes do.
        className="relative grid h-full overflow-clip"
        style={{
          gridTemplateColumns: `${sidebar_expanded ? "var(--spacing-rail)" : "0px"} 1fr`,
          gridTemplateRows: "var(--spacing-titlebar) var(--spacing-header) minmax(0, 1fr)",
        }}
      >
        <div
          data-drag-region=""
          className="col-span-2 flex items-center bg-rail text-rail-foreground select-none"
          // A primary press on the strip, not on its button, moves the window.
          onMouseDown={(e) =>
            e.button || (e.target as Element).closest("button") || invoke_command("plugin:window|start_dragging").catch(() => {})
          }
        >
          <div className="h-full w-traffic-lights shrink-0" />
          <button
            type="button"
            className="inline-flex size-7 items-center justify-center rounded-md text-rail-muted hover:bg-rail-hover hover:text-rail-foreground"
            aria-label={sidebar_label}
            title={sidebar_label}
            onClick={() => set_sidebar_expanded((v) => !v)}
          >
            <PanelLeftIcon className="size-4" />
          </button>
        </div>
        {sidebar_expanded ? (
          <div className="flex items-center border-r border-rail-border bg-rail px-4">
            <img src={logo_url} alt="Vaxel" className="h-[26px] w-auto dark:invert-[0.92]" />
          </div>
        ) : (
          <div />
        )}
        <header className="flex min-w-0 items-center justify-between gap-4 border-b px-6">
          <Breadcrumbs route={route} projects={state.projects} briefCategories={state.briefCategories} onNavigate={navigate} />
          {open_item && <ProjectHeader item={open_item} onRemoved={on_header_removal} />}
        </header>
        {sidebar_expanded ? (
          <Rail
            route={route}
            onNavigate={navigate}
            projects={state.projects}
            briefCategories={state.briefCategories}
            onAddProject={open_intake}
            pinnedUuids={pinned}
            onTogglePin={toggle_pinned_project}
            onProjectRemoved={on_project_removed}
            profile={state.profile}
            onHelp={help}
            onSignOut={sign_out}
          />
        ) : (
          <div />
        )}
        <main className="content">
          {route.view === "home" && (
            <HomePage
              profile={state.profile}
              projects={state.projects}
              pinnedUuids={pinned}
              onTogglePin={toggle_pinned_project}
              onOpenIntake={open_intake}
              onOpenProject={open_project}
            />
          )}
          {(route.view === "projects" || route.view === "project") && (
            <ProjectsPage
              selectedUuid={route.view === "project" ? route.uuid : null}
              intakeOpen={route.view === "projects" && route.intake === true}
              reloadCount={dialog_removals}
              onChanged={reload_projects}
              onOpenProject={open_project}
              onBackToList={() => navigate({ view: "projects" })}
              onOpenIntake={open_intake}
            />
          )}
          {route.view === "briefs" && <DailyBriefPage category={route.category} />}
          {route.view === "billing" && <BillingPage onOpenProject={open_project} />}
          {route.view === "settings" && (
            <SettingsView profile={state.profile} session={state.session} busy={busy} onCheckSession={check_session} />
          )}
          {state.error !== null && <p className="error">{state.error}</p>}
        </main>
      </div>
      <UpdateBanner />
      <ReportWatcher />
      <Toaster />
    </>
  );
}

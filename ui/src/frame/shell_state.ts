// The app shell's sign-in state machine and the data that belongs to the
// signed-in user, as one reducer so that every clearing happens in the same
// update as the gate change: no frame or gate is ever drawn over the previous
// person's data.
import type { BriefCategory } from "../feeds/brief_categories";
import type { AuthStatus, ProjectListItem, SessionInfo, UserProfile } from "../native/records";

export type AuthGateState = "loading" | "signed-out" | "waiting-for-browser" | "signed-in";

export type Route =
  | { view: "home" }
  | { view: "projects"; intake?: true }
  | { view: "project"; uuid: string }
  | { view: "briefs"; category: string }
  | { view: "billing" }
  | { view: "settings" };

export interface ShellState {
  gate: AuthGateState;
  route: Route;
  projects: ProjectListItem[] | null;
  briefCategories: BriefCategory[];
  profile: UserProfile | null;
  session: SessionInfo | null;
  error: string | null;
  /** Changes whenever the previous user's data is cleared; answers from before are dropped. */
  epoch: number;
}

export const INITIAL_SHELL_STATE: ShellState = {
  gate: "loading",
  route: { view: "home" },
  projects: null,
  briefCategories: [],
  profile: null,
  session: null,
  error: null,
  epoch: 0,
};

export type ShellAction =
  | { type: "auth_status_answered"; status: AuthStatus }
  | { type: "auth_status_failed"; error: string }
  | { type: "auth_changed"; status: AuthStatus }
  | { type: "auth_error"; message: string }
  | { type: "sign_in_started" }
  | { type: "sign_in_failed"; error: string }
  | { type: "sign_in_cancelled" }
  | { type: "error"; error: string }
  | { type: "clear_error" }
  | { type: "navigate"; route: Route }
  | { type: "projects_loaded"; projects: ProjectListItem[] }
  | { type: "categories_loaded"; categories: BriefCategory[] }
  | { type: "profile_loaded"; profile: UserProfile }
  | { type: "session_checked"; session: SessionInfo; epoch: number };

function clear_user_data(state: ShellState): ShellState {
  return {
    ...state,
    session: null,
    profile: null,
    projects: null,
    briefCategories: [],
    epoch: state.epoch + 1,
  };
}

function apply_auth_status(state: ShellState, status: AuthStatus): ShellState {
  if (status.signedIn === true) return { ...state, gate: "signed-in" };
  return { ...clear_user_data(state), gate: "signed-out", route: { view: "home" } };
}

export function shell_reducer(state: ShellState, action: ShellAction): ShellState {
  switch (action.type) {
    case "auth_status_answered":
      return apply_auth_status(state, action.status);
    case "auth_status_failed":
      return { ...state, gate: "signed-out", error: action.error };
    case "auth_changed":
      return apply_auth_status({ ...state, error: null }, action.status);
    case "auth_error":
      // The route stays, so the same view returns after signing in again;
      // what belongs to the expired session does not.
      return { ...clear_user_data(state), gate: "signed-out", error: action.message };
    case "sign_in_started":
      return { ...state, gate: "waiting-for-browser", error: null };
    case "sign_in_failed":
      return { ...state, gate: "signed-out", error: action.error };
    case "sign_in_cancelled":
      return { ...state, gate: "signed-out" };
    case "error":
      return { ...state, error: action.error };
    case "clear_error":
      return { ...state, error: null };
    case "navigate":
      return { ...state, route: action.route };
    case "projects_loaded":
      return { ...state, projects: action.projects };
    case "categories_loaded":
      return { ...state, briefCategories: action.categories };
    case "profile_loaded":
      return { ...state, profile: action.profile };
    case "session_checked":
      // A check that outlived its session must not show up under the next one.
      return action.epoch === state.epoch ? { ...state, session: action.session } : state;
  }
}

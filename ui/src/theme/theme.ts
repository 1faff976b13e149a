// The light/dark theme: the stored preference, how it resolves against the
// system scheme, and the data-theme attribute every colour token keys on.
// index.html carries an inline copy of the resolution rule that runs before
// the first paint; the two must agree.

export type ThemePreference = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "vaxel.theme";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function read_theme_preference(): ThemePreference {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return stored === "light" || stored === "dark" ? stored : "system";
  } catch {
    return "system";
  }
}

export function resolve_theme(preference: ThemePreference): ResolvedTheme {
  if (preference === "light" || preference === "dark") return preference;
  try {
    return window.matchMedia(DARK_SCHEME_QUERY).matches === true ? "dark" : "light";
  } catch {
    return "light";
  }
}

export function apply_theme(preference: ThemePreference): void {
  document.documentElement.setAttribute("data-theme", resolve_theme(preference));
}

export function store_theme_preference(preference: ThemePreference): void {
  try {
    if (preference === "system") window.localStorage.removeItem(THEME_STORAGE_KEY);
    else window.localStorage.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // The in-memory preference still applies for this run.
  }
}

export function watch_system_theme(callback: () => void): () => void {
  try {
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const listener = () => callback();
    query.addEventListener("change", listener);
    return () => query.removeEventListener("change", listener);
  } catch {
    return () => {};
  }
}

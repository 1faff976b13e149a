import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import type { UserProfile } from "../native/records";
import { merge_classes } from "../kit/merge_classes";
import { LaptopIcon, MoonIcon, SunIcon } from "../kit/icons";
import {
  apply_theme,
  read_theme_preference,
  store_theme_preference,
  watch_system_theme,
  type ThemePreference,
} from "../theme/theme";
import { agents_label, user_initials } from "./user_initials";

export interface AccountMenuProps {
  profile: UserProfile | null;
  onSettings: () => void;
  onBilling: () => void;
  balance: number | null;
  onHelp: () => void;
  onSignOut: () => void;
}

const THEME_OPTIONS: { value: ThemePreference; label: string; Icon: typeof SunIcon }[] = [
  { value: "light", label: "Light", Icon: SunIcon },
  { value: "dark", label: "Dark", Icon: MoonIcon },
  { value: "system", label: "Auto", Icon: LaptopIcon },
];

export function AccountMenu({ profile, onSettings, onBilling, balance, onHelp, onSignOut }: AccountMenuProps) {
  const [open, set_open] = useState(false);
  const [preference, set_preference] = useState<ThemePreference>(() => read_theme_preference());
  const [avatar_failed, set_avatar_failed] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  // The preference applies at mount and on every change; "system" follows the OS while mounted.
  useEffect(() => {
    apply_theme(preference);
    if (preference !== "system") return;
    return watch_system_theme(() => apply_theme("system"));
  }, [preference]);

  // Outside presses and Escape close the menu; the listeners exist only while it is open.
  useEffect(() => {
    if (!open) return;
    const on_pointer = (event: PointerEvent) => {
      if (root.current && event.target instanceof Node && !root.current.contains(event.target)) set_open(false);
    };
    const on_key = (event: KeyboardEvent) => {
      if (event.key === "Escape") set_open(false);
    };
    window.addEventListener("pointerdown", on_pointer);
    window.addEventListener("keydown", on_key);
    return () => {
      window.removeEventListener("pointerdown", on_pointer);
      window.removeEventListener("keydown", on_key);
    };
  }, [open]);

  // The menu is gone from the screen before the action runs.
  const choose = (action: () => void) => () => {
    flushSync(() => set_open(false));
    action();
  };
  const choose_theme = (value: ThemePreference) => {
    set_preference(value);
    store_theme_preference(value);
  };

  const display_name = profile?.name || profile?.email || "Signed in";
  const avatar_url = profile?.avatarUrl;

  return (
    <div className="user-menu" ref={root}>
      {open && (
        <div className="user-popover" role="menu" aria-label="Account">
          <button type="button" role="menuitem" onClick={choose(onSettings)}>
            Settings
          </button>
          <button type="button" role="menuitem" onClick={choose(onBilling)}>
            <span>Billing</span>
            {balance != null && (
              <span className="text-[12px] text-rail-muted tabular-nums">{agents_label(balance)}</span>
            )}
          </button>
          <button type="button" role="menuitem" onClick={choose(onHelp)}>
            Help
          </button>
          <div className="user-popover-divider" role="separator" />
          <div role="group" aria-label="Theme" className="flex flex-col gap-1 px-2 py-1">
            <span className="text-[10.5px] font-bold uppercase tracking-[0.08em] text-rail-muted">Theme</span>
            <div className="flex gap-1 rounded-md bg-rail-hover p-0.5">
              {THEME_OPTIONS.map(({ value, label, Icon }) => (
                <button
                  key={value}
                  type="button"
                  role="menuitemradio"
                  aria-checked={preference === value}
                  onClick={() => choose_theme(value)}
                  className={merge_classes(
                    "flex flex-1 items-center justify-center gap-1 rounded px-1.5 py-1 text-[12px] text-rail-muted",
                    preference === value && "bg-rail text-rail-foreground shadow-sm",
                  )}
                >
                  <Icon className="size-3.5" />
                  {label}
                </button>
              ))}
            </div>
          </div>
          <div className="user-popover-divider" role="separator" />
          <button type="button" role="menuitem" className="danger" onClick={choose(onSignOut)}>
            Sign out
          </button>
        </div>
      )}
      <button
        type="button"
        className="user-card"
        aria-haspopup="menu"
        aria-expanded={open}
        title={profile?.email ?? undefined}
        onClick={() => set_open((v) => !v)}
      >
        {avatar_url && !avatar_failed ? (
          <img className="avatar" src={avatar_url} alt="" referrerPolicy="no-referrer" onError={() => set_avatar_failed(true)} />
        ) : (
          <span className="avatar avatar-initials" aria-hidden="true">
            {user_initials(profile)}
          </span>
        )}
        <span className="user-name">{display_name}</span>
        <span className="user-caret" aria-hidden="true">
          ▾
        </span>
      </button>
    </div>
  );
}

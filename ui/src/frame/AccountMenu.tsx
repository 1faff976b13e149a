import { useEffect, useState, type MouseEvent } from "react";
import { flushSync } from "react-dom";
import type { UserProfile } from "../native/records";
import { merge_classes } from "../kit/merge_classes";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../kit/menus";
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

// A click with no pointer press (assistive technology, a script) opens and
// closes the menu too; a real press is the primitive's own.
const toggle_on_plain_click = (set_open: (update: (open: boolean) => boolean) => void) => (event: MouseEvent) => {
  if (event.detail === 0) set_open((open) => !open);
};

export function AccountMenu({ profile, onSettings, onBilling, balance, onHelp, onSignOut }: AccountMenuProps) {
  const [open, set_open] = useState(false);
  const [preference, set_preference] = useState<ThemePreference>(() => read_theme_preference());
  const [avatar_failed, set_avatar_failed] = useState(false);

  // The preference applies at mount and on every change; "system" follows the OS while mounted.
  useEffect(() => {
    apply_theme(preference);
    if (preference !== "system") return;
    return watch_system_theme(() => apply_theme("system"));
  }, [preference]);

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
    <div className="user-menu">
      <DropdownMenu open={open} onOpenChange={set_open}>
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            className="user-card"
            title={profile?.email ?? undefined}
            onClick={toggle_on_plain_click(set_open)}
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
        </DropdownMenuTrigger>
        <DropdownMenuContent side="top" align="start" aria-label="Account" aria-labelledby={undefined} className="user-popover">
          <DropdownMenuItem onSelect={choose(onSettings)}>Settings</DropdownMenuItem>
          <DropdownMenuItem onSelect={choose(onBilling)}>
            <span>Billing</span>
            {balance != null && <span className="text-[12px] text-rail-muted tabular-nums">{agents_label(balance)}</span>}
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={choose(onHelp)}>Help</DropdownMenuItem>
          <div className="user-popover-divider" role="separator" />
          <div role="group" aria-label="Theme" className="flex flex-col gap-1 px-2 py-1">
            <span className="text-[10.5px] font-bold uppercase tracking-[0.08em] text-rail-muted">Theme</span>
            <div className="flex gap-1 rounded-md bg-rail-hover p-0.5">
              {THEME_OPTIONS.map(({ value, label, Icon }) => (
                <DropdownMenuItem
                  key={value}
                  role="menuitemradio"
                  aria-checked={preference === value}
                  // The menu stays open while the theme is tried out.
                  onSelect={(event) => {
                    event.preventDefault();
                    choose_theme(value);
                  }}
                  className={merge_classes(
                    "flex-1 justify-center gap-1 rounded px-1.5 py-1 text-[12px] text-rail-muted",
                    preference === value && "bg-rail text-rail-foreground shadow-sm",
                  )}
                >
                  <Icon className="size-3.5" />
                  {label}
                </DropdownMenuItem>
              ))}
            </div>
          </div>
          <div className="user-popover-divider" role="separator" />
          <DropdownMenuItem className="danger" onSelect={choose(onSignOut)}>
            Sign out
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}

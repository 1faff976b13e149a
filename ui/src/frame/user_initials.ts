import type { UserProfile } from "../native/records";

/** Up to two initials from the name, else the email's local part; "?" when there is nothing. */
export function user_initials(profile: Partial<UserProfile> | null | undefined): string {
  let source = profile?.name || profile?.email || "";
  const at = source.indexOf("@");
  if (at >= 0) source = source.slice(0, at);
  const pieces = source.split(/[\s._-]+/).filter((p) => p.length > 0);
  if (pieces.length === 0) return "?";
  const first = Array.from(pieces[0])[0];
  const last = pieces.length >= 2 ? Array.from(pieces[pieces.length - 1])[0] : "";
  return (first + last).toUpperCase();
}

/** "1 agent", "0 agents", "5 agents". */
export function agents_label(balance: number): string {
  return `${balance} ${balance === 1 ? "agent" : "agents"}`;
}

import type { SessionInfo, UserProfile } from "../native/records";

export interface SettingsViewProps {
  profile: UserProfile | null;
  session: SessionInfo | null;
  busy: boolean;
  onCheckSession: () => void;
}

const or_dash = (value: string | null | undefined) => (value == null ? "—" : value);

/** "read", "write", "read + write" or "none". */
export function access_text(session: Pick<SessionInfo, "canRead" | "canWrite">): string {
  const read = session.canRead === true;
  const write = session.canWrite === true;
  if (!read && !write) return "none";
  return (read ? "read" : "") + (read && write ? " + " : "") + (write ? "write" : "");
}

export function SettingsView({ profile, session, busy, onCheckSession }: SettingsViewProps) {
  return (
    <>
      <h1>Settings</h1>
      <section className="panel">
        <h2>Account</h2>
        <dl className="kv">
          <dt>Name</dt>
          <dd>{or_dash(profile?.name)}</dd>
          <dt>Email</dt>
          <dd>{or_dash(profile?.email)}</dd>
        </dl>
      </section>
      <section className="panel">
        <h2>Session</h2>
        <p className="dim">Tokens live in the OS keychain and refresh silently. Check the live API scope for this session:</p>
        <div className="row">
          <button type="button" className="primary" disabled={busy} onClick={onCheckSession}>
            Check session (whoami)
          </button>
        </div>
        {session !== null && (
          <dl className="kv">
            <dt>Scope</dt>
            <dd>{or_dash(session.scopeKind)}</dd>
            <dt>Org</dt>
            <dd>{or_dash(session.orgUuid)}</dd>
            <dt>Workspace</dt>
            <dd>{or_dash(session.workspaceUuid)}</dd>
            <dt>Access</dt>
            <dd>{access_text(session)}</dd>
          </dl>
        )}
      </section>
    </>
  );
}

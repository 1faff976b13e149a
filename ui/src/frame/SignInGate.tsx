import type { AuthGateState } from "./shell_state";

export interface SignInGateProps {
  state: Exclude<AuthGateState, "loading" | "signed-in">;
  error: string | null;
  onSignIn: () => void;
  onSignUp: () => void;
  onCancel: () => void;
}

export function SignInGate({ state, error, onSignIn, onSignUp, onCancel }: SignInGateProps) {
  return (
    <div className="gate">
      <div className="masthead">
        <span className="wordmark">Vaxel</span>
        <span className="tag">Desktop</span>
      </div>
      {state === "signed-out" ? (
        <div className="panel">
          <h2>Sign in to Vaxel</h2>
          <p className="dim">Sign-in opens in your browser. You'll be sent back here automatically when it completes.</p>
          <div className="row">
            <button type="button" className="primary" onClick={onSignIn}>
              Sign in with browser
            </button>
          </div>
          <p className="dim">
            New to Vaxel?{" "}
            <button type="button" className="gate-link" onClick={onSignUp}>
              Create an account
            </button>
          </p>
        </div>
      ) : (
        <div className="panel">
          <h2>Waiting for your browser…</h2>
          <p className="dim">Finish signing in there, then come back — this window updates itself.</p>
          <div className="row">
            <button type="button" onClick={onCancel}>
              Cancel
            </button>
          </div>
        </div>
      )}
      {error !== null && <p className="error">{error}</p>}
    </div>
  );
}

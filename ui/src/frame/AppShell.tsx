import { useEffect, useState } from "react";
import { auth_status } from "../native/command_bindings";

export function AppShell() {
  const [state, set_state] = useState("loading");
  const [error, set_error] = useState<string | null>(null);
  useEffect(() => {
    auth_status().then(
      (s) => set_state(s.signedIn ? "signed-in" : "signed-out"),
      (e) => {
        set_state("signed-out");
        set_error(String(e));
      },
    );
  }, []);
  if (state === "loading") return <div className="gate"><p className="dim">Checking session…</p></div>;
  return (
    <div className="gate">
      <div className="masthead"><span className="wordmark">Vaxel</span><span className="tag">Desktop</span></div>
      <div className="panel"><h2>Sign in to Vaxel</h2></div>
      {error !== null && <p className="error">{error}</p>}
    </div>
  );
}

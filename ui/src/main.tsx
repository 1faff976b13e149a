import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { ErrorBoundary } from "./kit/ErrorBoundary";
import { AppShell } from "./frame/AppShell";

// A failure the frame does not catch shows a way back instead of an empty window.
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ErrorBoundary message="The window stopped working." action="Reload" onRetry={() => location.reload()}>
      <AppShell />
    </ErrorBoundary>
  </StrictMode>,
);

import type { ReactNode } from "react";

export interface NoteCaptureProps {
  source: string;
  label: string;
  projectUuid: string;
  children: ReactNode;
}

/** A region whose selected passages can become notes. */
export function NoteCapture({ children }: NoteCaptureProps) {
  return <>{children}</>;
}

export function NoteCaptureProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

import type { NewProject } from "./new_project";

export interface IntakeConversationProps {
  onCreate: (project: NewProject) => void;
  busy: boolean;
  error: string | null;
}

export function IntakeConversation(_props: IntakeConversationProps) {
  return null;
}

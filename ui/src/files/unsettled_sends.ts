import type { BriefTurn } from "../native/records";

/** A briefing message whose send failed before a history read could tell whether the service kept it. */
export interface UnsettledSend {
  message: string;
  /** How many of the service's turns were shown when it was sent. */
  turns_before: number;
}

/**
 * The unsettled sends of each document (by project and document). They
 * outlive the briefing: the next history read of their document settles
 * them, in whichever briefing shows it.
 */
export const unsettled_sends = new Map<string, UnsettledSend[]>();

/**
 * The sends that a history does not hold: a send is held by a question of
 * its text after the turns shown when it was sent, and each question holds
 * one send only.
 */
export function unrecorded(sends: readonly UnsettledSend[], history: readonly BriefTurn[]): UnsettledSend[] {
  const taken = new Set<number>();
  return sends.filter(({ message, turns_before }) => {
    const at = history.findIndex((turn, i) => i >= turns_before && !taken.has(i) && turn.role === "user" && turn.content === message);
    taken.add(at);
    return at < 0;
  });
}

import { useEffect } from "react";
import * as native from "../native/command_bindings";
import { send_wallet_changed } from "../billing/billing_events";
import { ReplyOrder } from "../kit/reply_order";
import { active_map, check_finished_report, departed, type ActiveMap } from "./report_watcher";

const POLL_MS = 20_000;

/**
 * Invisible while signed in: every 20 s it asks which reports still run, and
 * tells the user about each one that has left the list since the last poll.
 */
export function ReportWatcher() {
  useEffect(() => {
    let stopped = false;
    let previous: ActiveMap = new Map();
    // Polls overlap when the service is slow: an answer older than the one
    // applied last would bring back reports that already left.
    const order = new ReplyOrder();
    const live = () => !stopped;

    const poll = async () => {
      const n = order.next();
      let answer: unknown;
      try {
        answer = await native.reports_active();
      } catch (error) {
        console.error("[reports] active-report poll failed:", error);
        return;
      }
      if (stopped || !order.take(n)) return;
      const current = active_map(answer);
      const gone = departed(previous, current);
      for (const report of gone) void check_finished_report(report, live);
      if (gone.length > 0) send_wallet_changed();
      previous = current;
    };

    void poll();
    const timer = setInterval(() => void poll(), POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, []);
  return null;
}

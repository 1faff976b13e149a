import { useEffect, useRef, useState } from "react";
import { project_report } from "../native/command_bindings";
import type { ReportDetail } from "../native/records";
import { error_text } from "../native/error_text";
import { classify_report_failure } from "./report_failure";
import { forget_cached_report, read_cached_report, save_cached_report } from "./report_cache";

export interface ReportReadingOptions {
  /** Forget the cached copy when the service no longer has the report. */
  forgetMissing: boolean;
  /** Keep poll answers in the cache too. */
  cachePolls: boolean;
}

export interface ReportReading {
  report: ReportDetail | null;
  error: string | null;
  /** Asks the service again; a failure is ignored. */
  poll: () => void;
}

/**
 * One report as a reader shows it: the cached copy at once, then the
 * service's answer. Answers that arrive after the view moved to another
 * report (or `shown` changed, or the view closed) are dropped.
 */
export function use_report_reading(
  projectUuid: string,
  reportUuid: string,
  shown: string,
  { forgetMissing, cachePolls }: ReportReadingOptions,
): ReportReading {
  const [report, setReport] = useState<ReportDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const view = useRef({ live: false });

  // An empty answer (no content) keeps what is shown: the next read asks again.
  const take = (current: { live: boolean }, reply: ReportDetail | null, cache: boolean) => {
    if (!current.live || !reply) return;
    setReport(reply);
    if (cache) save_cached_report(reply);
  };

  useEffect(() => {
    const current = { live: true };
    view.current = current;
    const cached = read_cached_report(reportUuid);
    setReport(cached);
    setError(null);
    project_report(projectUuid, reportUuid).then(
      (reply) => take(current, reply, true),
      (failure: unknown) => {
        if (!current.live) return;
        const text = error_text(failure);
        if (forgetMissing && classify_report_failure(text) === "missing") {
          forget_cached_report(reportUuid);
          setReport(null);
          setError(text);
        } else if (!cached) {
          setError(text);
        }
      },
    );
    return () => {
      current.live = false;
    };
  }, [projectUuid, reportUuid, shown, forgetMissing]);

  const poll = () => {
    const current = view.current;
    project_report(projectUuid, reportUuid).then(
      (reply) => take(current, reply, cachePolls),
      () => {},
    );
  };

  return { report, error, poll };
}

// A project's report list for the research panel: the cached list first,
// then the service's, reloaded every 6 seconds while work is in progress.
import { useCallback, useEffect, useRef, useState } from "react";
import { error_text } from "../native/error_text";
import { ReplyOrder } from "../kit/reply_order";
import { use_interval } from "../kit/use_interval";
import { project_reports } from "../native/command_bindings";
import type { ListAnswer, ReportListItem } from "../native/records";
import { read_cached_report_list, save_cached_report_list } from "./report_cache";
import { reports_in_progress } from "./report_rules";

const RELOAD_MS = 6000;

export interface ReportList {
  reports: ReportListItem[] | null;
  /** Whether `reports` is a list the service gave for this project (not only the cache). */
  fromService: boolean;
  error: string | null;
  set_error: (error: string | null) => void;
  /** A local edit of the shown list; never cached, replaced by the next reload. */
  edit: (change: (reports: ReportListItem[]) => ReportListItem[]) => void;
  reload: () => void;
  /** The project shown now, for actions to check that their answer still belongs. */
  current_project: () => string;
}

interface Shown {
  project: string;
  reports: ReportListItem[] | null;
  fromService: boolean;
  error: string | null;
}

const first_shown = (project: string): Shown => ({
  project,
  reports: read_cached_report_list(project),
  fromService: false,
  error: null,
});

export function use_report_list(projectUuid: string): ReportList {
  const [stored, set_stored] = useState(() => first_shown(projectUuid));
  // A new project shows its cached list from its very first render.
  let shown = stored;
  if (stored.project !== projectUuid) {
    shown = first_shown(projectUuid);
    set_stored(shown);
  }
  const project = useRef(projectUuid);
  project.current = projectUuid;
  const order = useRef(new ReplyOrder());

  // Changes the shown state only while it still belongs to `asked`.
  const update = useCallback((asked: string, change: (shown: Shown) => Partial<Shown>) => {
    set_stored((current) => (current.project === asked ? { ...current, ...change(current) } : current));
  }, []);

  const reload = useCallback(() => {
    const asked = project.current;
    const n = order.current.next();
    const applies = () => project.current === asked && order.current.take(n);
    project_reports(asked).then(
      (reply) => {
        if (!applies()) return;
        const items = (reply as ListAnswer<ReportListItem> | null)?.items ?? [];
        save_cached_report_list(asked, items);
        update(asked, () => ({ reports: items, fromService: true, error: null }));
      },
      (failure) => {
        if (!applies()) return;
        update(asked, (current) => ({
          reports: current.reports ?? read_cached_report_list(asked),
          error: error_text(failure),
        }));
      },
    );
  }, [update]);

  useEffect(() => {
    order.current.drop_pending();
    reload();
  }, [projectUuid, reload]);

  use_interval(reload, RELOAD_MS, reports_in_progress(shown.reports));

  const edit = useCallback(
    (change: (reports: ReportListItem[]) => ReportListItem[]) =>
      update(project.current, (current) => ({ reports: current.reports === null ? null : change(current.reports) })),
    [update],
  );
  const set_error = useCallback((error: string | null) => update(project.current, () => ({ error })), [update]);

  return {
    reports: shown.reports,
    fromService: shown.fromService,
    error: shown.error,
    set_error,
    edit,
    reload,
    current_project: useCallback(() => project.current, []),
  };
}

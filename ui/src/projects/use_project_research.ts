// What the chat knows of a project's research: its products and reports,
// kept fresh while work is in progress, and the start, removal and upload
// actions of the empty chat.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { project_product_remove, project_products, project_reports, project_run } from "../native/command_bindings";
import type { ProjectProduct, ReportListItem } from "../native/records";
import { listen_research_started, send_research_started } from "../kit/page_events";
import { reports_in_progress } from "./report_rules";
import { use_is_current } from "../kit/use_is_current";
import { ReplyOrder } from "../kit/reply_order";
import { use_interval } from "../kit/use_interval";
import { ALL_PRODUCTS, run_starts, STARTED, use_start_view, type Start } from "./starts_in_flight";

export const REFRESH_INTERVAL_MS = 6000;

const list_of = <T,>(reply: unknown, key: string): T[] | null =>
  (reply as Record<string, T[] | undefined> | null)?.[key] ?? null;

/** Reports by sku, in the list's order: of two reports of one sku the later one stays. */
export function reports_by_sku(items: readonly ReportListItem[]): Map<string, ReportListItem> {
  return new Map(items.map((item) => [item.sku, item]));
}

export function use_project_research(projectUuid: string | null) {
  const [products, set_products] = useState<ProjectProduct[]>([]);
  const [reportsBySku, set_reports_by_sku] = useState<Map<string, ReportListItem>>(() => new Map());
  const [researchStarted, set_research_started] = useState(false);
  const [runDialogOpen, set_run_dialog_open] = useState(false);
  const [runError, set_run_error] = useState<string | null>(null);
  const [removing, set_removing] = useState<string | null>(null);
  const is_current = use_is_current(projectUuid ?? "");
  const refresh_order = useRef(new ReplyOrder()).current;

  const refresh = useCallback(async () => {
    if (!projectUuid) return;
    const n = refresh_order.next();
    const [products_reply, reports_reply] = await Promise.allSettled([
      project_products(projectUuid),
      project_reports(projectUuid),
    ]);
    if (!is_current(projectUuid) || !refresh_order.take(n)) return;
    const products = products_reply.status === "fulfilled" ? list_of<ProjectProduct>(products_reply.value, "products") : null;
    const items = reports_reply.status === "fulfilled" ? list_of<ReportListItem>(reports_reply.value, "items") : null;
    if (products) set_products(products);
    if (items) set_reports_by_sku(reports_by_sku(items));
  }, [projectUuid, is_current, refresh_order]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  useEffect(
    () =>
      listen_research_started((uuid) => {
        if (uuid === projectUuid) void refresh();
      }),
    [projectUuid, refresh],
  );

  // The timer runs while work is in progress, not restarted by each refresh.
  const in_progress = useMemo(() => reports_in_progress(reportsBySku.values()), [reportsBySku]);
  use_interval(() => void refresh(), REFRESH_INTERVAL_MS, in_progress);

  const remove = useCallback(
    async (product: ProjectProduct) => {
      if (!projectUuid) return;
      const at = products.indexOf(product);
      set_removing(product.cuid);
      set_products((shown) => shown.filter((p) => p.cuid !== product.cuid));
      try {
        await project_product_remove(projectUuid, product.cuid);
      } catch (error) {
        console.warn("[chat]", error);
        // Only the failed one comes back, unless a refresh meanwhile brought it
        // back already: another removal meanwhile stands.
        const put_back = (shown: ProjectProduct[]) =>
          shown.some((p) => p.cuid === product.cuid) ? shown : shown.toSpliced(at, 0, product);
        if (is_current(projectUuid)) set_products(put_back);
      } finally {
        if (is_current(projectUuid)) set_removing(null);
      }
    },
    [projectUuid, products, is_current],
  );

  // The start of all products goes through the page's one guard of billable
  // starts: a screen opened while it runs shows it and sends nothing new.
  const start_view = use_start_view();
  const show_start = (uuid: string, start: Start<unknown>) => {
    set_run_error(null);
    start_view.follow(start.outcome, (outcome) => {
      if (outcome.kind === "error") return set_run_error(outcome.text);
      if (outcome.kind === "started") {
        set_research_started(true);
        project_products(uuid).then(
          (reply) => {
            const products = list_of<ProjectProduct>(reply, "products");
            if (products && is_current(uuid)) set_products(products);
          },
          (error) => console.warn("[chat]", error),
        );
      }
      set_run_dialog_open(false);
    });
  };

  useEffect(() => {
    start_view.reopen();
    const running = projectUuid && run_starts.get(projectUuid, ALL_PRODUCTS);
    if (running) show_start(projectUuid, running);
  }, [projectUuid]);

  const start = () => {
    if (!projectUuid) return;
    show_start(
      projectUuid,
      run_starts.run(projectUuid, ALL_PRODUCTS, {}, () => project_run(projectUuid), () => {
        // The other screens hear of it whether or not this one is still open.
        send_research_started(projectUuid);
        return STARTED;
      }),
    );
  };

  const open_run_dialog = useCallback((open: boolean) => set_run_dialog_open(open), []);

  return {
    products,
    reportsBySku,
    researchStarted,
    runDialogOpen,
    starting: start_view.busy,
    runError,
    removing,
    remove,
    start,
    setRunDialogOpen: open_run_dialog,
  };
}

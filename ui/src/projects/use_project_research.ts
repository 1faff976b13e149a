// What the chat knows of a project's research: its products and reports,
// kept fresh while work is in progress, and the start, removal and upload
// actions of the empty chat.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { project_product_remove, project_products, project_reports, project_run } from "../native/command_bindings";
import type { ProjectProduct, ReportListItem, RunStart } from "../native/records";
import { error_text } from "../native/error_text";
import { send_overage_needed } from "../billing/billing_events";
import { listen_research_started, send_research_started } from "../kit/page_events";
import { reports_in_progress } from "./report_rules";
import { use_is_current } from "../kit/use_is_current";
import { ReplyOrder } from "../kit/reply_order";
import { use_interval } from "../kit/use_interval";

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
  const [starting, set_starting] = useState(false);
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

  const start = useCallback(async () => {
    if (!projectUuid) return;
    set_starting(true);
    set_run_error(null);
    try {
      const reply = (await project_run(projectUuid)) as RunStart | null;
      if (reply?.ok !== true) {
        // Too few agents: the overage dialog takes over, as from the run dialog.
        if (send_overage_needed(reply?.agentsShort)) {
          if (is_current(projectUuid)) set_run_dialog_open(false);
        } else if (is_current(projectUuid)) set_run_error("Not enough agents in your wallet.");
        return;
      }
      if (is_current(projectUuid)) set_research_started(true);
      project_products(projectUuid).then(
        (reply) => {
          const products = list_of<ProjectProduct>(reply, "products");
          if (products && is_current(projectUuid)) set_products(products);
        },
        (error) => console.warn("[chat]", error),
      );
      send_research_started(projectUuid);
      if (is_current(projectUuid)) set_run_dialog_open(false);
    } catch (error) {
      if (is_current(projectUuid)) set_run_error(error_text(error));
    } finally {
      if (is_current(projectUuid)) set_starting(false);
    }
  }, [projectUuid, is_current]);

  const open_run_dialog = useCallback((open: boolean) => set_run_dialog_open(open), []);

  return {
    products,
    reportsBySku,
    researchStarted,
    runDialogOpen,
    starting,
    runError,
    removing,
    remove,
    start,
    setRunDialogOpen: open_run_dialog,
  };
}

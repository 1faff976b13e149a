// The companies of comparison reports as the research panel has read them:
// per report cuid, the list `project_report` gave, or null when the read failed
// (a report without an entry has not been read).
import { useCallback, useRef, useState } from "react";
import { ReplyOrder } from "../kit/reply_order";
import { project_report } from "../native/command_bindings";
import type { ReportDetail, ReportListItem } from "../native/records";
import { as_company, type Company } from "./report_row";

export type ComparableEntries = Record<string, Company[] | null>;

export function use_comparables() {
  const [entries, set_entries] = useState<ComparableEntries>({});
  const [loading, set_loading] = useState<string | null>(null);
  const orders = useRef(new Map<string, ReplyOrder>());

  const read = useCallback((projectUuid: string, report: Pick<ReportListItem, "cuid" | "uuid">) => {
    const { cuid } = report;
    const order = orders.current.get(cuid) ?? new ReplyOrder();
    orders.current.set(cuid, order);
    const n = order.next();
    const apply = (entry: Company[] | null) => {
      if (order.take(n)) set_entries((current) => ({ ...current, [cuid]: entry }));
    };
    set_loading(cuid);
    project_report(projectUuid, report.uuid)
      .then(
        (reply) => apply(((reply as ReportDetail | null)?.comparables ?? []).map(as_company)),
        () => apply(null),
      )
      .finally(() => set_loading((current) => (current === cuid ? null : current)));
  }, []);

  const drop_company = useCallback((cuid: string, itemIndex: number) => {
    set_entries((current) => {
      const companies = current[cuid];
      return companies ? { ...current, [cuid]: companies.filter((c) => c.itemIndex !== itemIndex) } : current;
    });
  }, []);

  return { entries, loading, read, drop_company };
}

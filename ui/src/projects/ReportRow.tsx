// One report of the research panel, and under a comparison report that is
// expanded, its companies. Clicks on the row's buttons, popover and export
// group never reach the row.
import type { DownloadFormat } from "../kit/DownloadAsGroup";
import { Button } from "../kit/Button";
import { DownloadAsGroup } from "../kit/DownloadAsGroup";
import { ChevronDownIcon, ChevronRightIcon, CircleAlertIcon, Trash2Icon } from "../kit/icons";
import { merge_classes } from "../kit/merge_classes";
import { Spinner } from "../kit/Spinner";
import type { ReportListItem } from "../native/records";
import {
  company_status,
  is_company_openable,
  is_exportable,
  row_tooltip,
  status_cell,
  work_key,
  type Company,
  type StatusAction,
} from "./report_row";
import { is_report_openable } from "./report_rules";
import { RunFocusPopover } from "./RunFocusPopover";
import { keep_inside } from "../kit/keep_inside";

/** What the action buttons of a row ask the panel to do. */
export interface RowActions {
  open: (report: ReportListItem) => void;
  toggle: (report: ReportListItem) => void;
  status_action: (report: ReportListItem, action: StatusAction) => void;
  copy: (report: ReportListItem, company?: Company) => void;
  download: (report: ReportListItem, format: DownloadFormat, company?: Company) => void;
  remove: (report: ReportListItem) => void;
  remove_company: (report: ReportListItem, company: Company) => void;
  open_company: (report: ReportListItem, company: Company) => void;
}

export interface ReportRowProps {
  report: ReportListItem;
  current: boolean;
  expanded: boolean;
  /** The companies read for this report: undefined when never read, null when the read failed. */
  companies: Company[] | null | undefined;
  loadingCompanies: boolean;
  /** Whether work is in flight: "r" + cuid a retry, "c" or "d" + work key a copy or download. */
  busy: (work: string) => boolean;
  actions: RowActions;
}

export function ReportRow(props: ReportRowProps) {
  const { report, current, expanded, actions } = props;
  const openable = is_report_openable(report);
  const on_click = () => {
    if (openable) actions.open(report);
    else if (report.status === "awaiting_selection") actions.status_action(report, "review");
  };
  const key = work_key(report.cuid);
  const comparison = report.hasComparables === true;
  return (
    <li>
      <div
        data-slot="report-row"
        title={row_tooltip(report)}
        aria-current={current ? "true" : undefined}
        onClick={on_click}
        className={merge_classes(
          "flex items-center gap-1 rounded-md px-1.5 py-1 text-sm",
          (openable || report.status === "awaiting_selection") && "cursor-pointer hover:bg-accent/50",
          current && "bg-accent",
        )}
      >
        {comparison && (
          <Button
            variant="ghost"
            size="icon-xs"
            aria-label={expanded ? "Collapse the comparable set" : "Show the comparable set"}
            title={expanded ? "Collapse the comparable set" : "Show the comparable set"}
            aria-expanded={expanded}
            onClick={(event) => {
              event.stopPropagation();
              actions.toggle(report);
            }}
          >
            {expanded ? <ChevronDownIcon /> : <ChevronRightIcon />}
          </Button>
        )}
        <button
          type="button"
          data-slot="report-name"
          className="min-w-0 flex-1 truncate text-left outline-none focus-visible:underline"
        >
          {report.name}
        </button>
        <div className="flex shrink-0 items-center gap-0.5" onClick={keep_inside} onKeyDown={keep_inside}>
          <StatusCellView report={report} retrying={props.busy("r" + report.cuid)} actions={actions} />
          {is_exportable(report) && (
            <DownloadAsGroup
              copying={props.busy("c" + key)}
              downloading={props.busy("d" + key)}
              onCopy={() => actions.copy(report)}
              onDownload={(format) => actions.download(report, format)}
            />
          )}
          <RunFocusPopover name={report.name} focus={report.focus} />
          {!comparison && (
            <Button
              variant="ghost"
              size="icon-xs"
              aria-label={`Remove ${report.name}`}
              title="Remove"
              onClick={() => actions.remove(report)}
            >
              <Trash2Icon />
            </Button>
          )}
        </div>
      </div>
      {comparison && expanded && <CompanyList {...props} />}
    </li>
  );
}

function StatusCellView({ report, retrying, actions }: { report: ReportListItem; retrying: boolean; actions: RowActions }) {
  const cell = status_cell(report);
  if (cell === null) return null;
  if (cell.kind === "failed") return <Failed />;
  if (cell.kind === "working") return <Working text={cell.text} title={cell.title} />;
  const busy = cell.action !== "review" && retrying;
  return (
    <Button
      variant="outline"
      size="xs"
      title={cell.title}
      disabled={busy}
      onClick={() => actions.status_action(report, cell.action)}
    >
      {busy ? <Spinner /> : cell.text}
    </Button>
  );
}

function Working({ text, title }: { text: string; title?: string }) {
  return (
    <span className="flex items-center gap-1 px-1 text-xs text-muted-foreground" title={title}>
      <Spinner className="size-3" />
      {text}
    </span>
  );
}

function Failed() {
  return (
    <span className="flex items-center gap-1 px-1 text-xs text-destructive">
      <CircleAlertIcon className="size-3" />
      Failed
    </span>
  );
}

function CompanyList({ report, companies, loadingCompanies, busy, actions }: ReportRowProps) {
  if (companies === undefined) {
    return loadingCompanies ? (
      <p className="flex items-center gap-1 py-1 pl-8 text-xs text-muted-foreground">
        <Spinner className="size-3" />
        Loading…
      </p>
    ) : null;
  }
  if (companies === null || companies.length === 0) {
    return <p className="py-1 pl-8 text-xs text-muted-foreground">Nothing to show yet.</p>;
  }
  return (
    <ul className="flex flex-col gap-0.5 pl-6">
      {companies.map((company) => {
        const openable = is_company_openable(company);
        const status = company_status(company);
        const key = work_key(report.cuid, company.itemIndex);
        return (
          <li key={company.itemIndex} className="flex items-center gap-1 text-sm">
            <button
              type="button"
              data-slot="company-name"
              disabled={!openable}
              title={openable ? `Open ${company.name}` : company.name}
              onClick={() => actions.open_company(report, company)}
              className="min-w-0 flex-1 truncate rounded px-1 py-0.5 text-left enabled:hover:bg-accent/50 disabled:text-muted-foreground"
            >
              {company.name}
            </button>
            {status === "failed" && <Failed />}
            {status === "summarizing" && <Working text="Summarizing" />}
            {status === "running" && <Working text="Running" />}
            {openable && report.indexState === "indexed" && (
              <DownloadAsGroup
                copying={busy("c" + key)}
                downloading={busy("d" + key)}
                onCopy={() => actions.copy(report, company)}
                onDownload={(format) => actions.download(report, format, company)}
              />
            )}
            <Button
              variant="ghost"
              size="icon-xs"
              aria-label={`Remove ${company.name}`}
              title="Remove"
              onClick={() => actions.remove_company(report, company)}
            >
              <Trash2Icon />
            </Button>
          </li>
        );
      })}
    </ul>
  );
}

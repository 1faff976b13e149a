// The "Research" pane of an open project: its reports with live status, the
// companies of a comparison, retries, copies, downloads, exports, removals,
// and the way into new research (catalogue, run dialog, comparable review).
import { useEffect, useRef, useState } from "react";
import { error_text } from "../native/error_text";
import { SavedToLine } from "../files/SavedToLine";
import { Button } from "../kit/Button";
import { copy_text } from "../kit/clipboard";
import {
  ConfirmDialog,
  ConfirmDialogAction,
  ConfirmDialogCancel,
  ConfirmDialogContent,
  ConfirmDialogDescription,
  ConfirmDialogFooter,
  ConfirmDialogHeader,
  ConfirmDialogTitle,
} from "../kit/ConfirmDialog";
import type { DownloadFormat } from "../kit/DownloadAsGroup";
import { ChevronDownIcon, PlusIcon } from "../kit/icons";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../kit/menus";
import { safe_file_name } from "../kit/safe_file_name";
import { Spinner } from "../kit/Spinner";
import { toast } from "../kit/Toaster";
import { use_interval } from "../kit/use_interval";
import { use_busy } from "../kit/use_busy";
import {
  artifact_download_markdown,
  project_export,
  project_products,
  project_report,
  project_report_comparable_remove,
  project_report_export,
  project_report_index,
  project_report_remove,
  project_report_summary_retry,
} from "../native/command_bindings";
import type { CatalogueProduct, ProjectProduct, ReportDetail, ReportListItem } from "../native/records";
import { AddResearchDialog } from "./AddResearchDialog";
import { ComparableReviewDialog } from "./ComparableReviewDialog";
import { listen_research_started, listen_run_requested, send_research_started } from "../kit/page_events";
import { comparable_markdown, report_markdown } from "./report_markdown";
import { companies_in_progress, work_key, type Company, type StatusAction } from "./report_row";
import { ReportRow, type RowActions } from "./ReportRow";
import { RunDialog } from "./RunDialog";
import { use_comparables } from "./use_comparables";
import { use_report_list } from "./use_report_list";

export interface ResearchPanelProps {
  projectUuid: string;
  projectName: string;
  projectSubjectKind: string | null;
  openReportUuid: string | null;
  onReportGone: () => void;
  onOpenReport: (report: ReportListItem) => void;
  onOpenComparable: (report: ReportListItem, companyName: string) => void;
}

const COMPANIES_RELOAD_MS = 6000;

interface RunRequest {
  sku: string;
  name: string;
  focus?: string | null;
}

interface Review {
  uuid: string;
  name: string;
}

interface CompanyRemoval {
  report: ReportListItem;
  company: Company;
}


export function ResearchPanel(props: ResearchPanelProps) {
  const { projectUuid, projectName, projectSubjectKind, openReportUuid } = props;
  const list = use_report_list(projectUuid);
  const { reports, error } = list;
  const companies = use_comparables();
  // Work in flight, one mark each: "r" retry, "c" copy and "d" download of a row or company, "e" export of all.
  const work = use_busy();
  const [saved_path, set_saved_path] = useState<string | null>(null);
  const [product_statuses, set_product_statuses] = useState<Record<string, string>>({});
  const [catalogue_open, set_catalogue_open] = useState(false);
  const [run_request, set_run_request] = useState<RunRequest | null>(null);
  const [review, set_review] = useState<Review | null>(null);
  const [pending_removal, set_pending_removal] = useState<ReportListItem | null>(null);
  const [pending_company_removal, set_pending_company_removal] = useState<CompanyRemoval | null>(null);
  const [expanded, set_expanded] = useState<string | null>(null);
  const latest = useRef(props);
  latest.current = props;
  // The name of the last product asked to run, for a set that is ready after the run dialog closed.
  const last_run_name = useRef("");
  // Reports whose removal the service confirmed.
  const removed = useRef(new Set<string>());

  useEffect(() => {
    if (!openReportUuid || reports === null || reports.some((report) => report.uuid === openReportUuid)) return;
    if (list.fromService || removed.current.has(openReportUuid)) latest.current.onReportGone();
  }, [reports, openReportUuid, list.fromService]);

  useEffect(() => {
    const stop_started = listen_research_started((uuid) => uuid === latest.current.projectUuid && list.reload());
    const stop_requested = listen_run_requested((request) => {
      if (request.projectUuid !== latest.current.projectUuid) return;
      last_run_name.current = request.name;
      set_run_request({ sku: request.sku, name: request.name, focus: request.focus });
    });
    return () => {
      stop_started();
      stop_requested();
    };
  }, [list.reload]);

  const expanded_report = reports?.find((report) => report.cuid === expanded) ?? null;
  use_interval(
    () => expanded_report && companies.read(list.current_project(), expanded_report),
    COMPANIES_RELOAD_MS,
    expanded_report !== null && companies_in_progress(expanded_report, companies.entries[expanded_report.cuid]),
  );

  // Runs an action for the project shown now; its failure shows only while that project still is.
  function run_action(work: (asked: string) => Promise<void>, failure_text = (text: string) => text) {
    const asked = projectUuid;
    return work(asked).catch((failure) => {
      if (list.current_project() === asked) list.set_error(failure_text(error_text(failure)));
    });
  }

  function status_action(report: ReportListItem, action: StatusAction) {
    if (action === "review") return set_review({ uuid: report.uuid, name: report.name });
    const summary = action === "retry_summary";
    void work.run(() => run_action(async (asked) => {
      await (summary ? project_report_summary_retry : project_report_index)(asked, report.uuid);
      const marked: Partial<ReportListItem> = summary ? { summaryStatus: "running" } : { indexState: "indexing", indexError: null };
      list.edit((shown) => shown.map((r) => (r.cuid === report.cuid ? { ...r, ...marked } : r)));
    }), "r" + report.cuid);
  }

  function copy(report: ReportListItem, company?: Company) {
    list.set_error(null);
    // The clipboard is written within the press, with the text still to come.
    void work.run(() => run_action(async (asked) => {
      await copy_text(
        company
          ? comparable_markdown(company)
          : project_report(asked, report.uuid).then((reply) => report_markdown(reply as ReportDetail | null)),
      );
      toast.success(`${company ? company.name : report.name} content saved to your clipboard.`);
    }), "c" + work_key(report.cuid, company?.itemIndex));
  }

  function download(report: ReportListItem, format: DownloadFormat, company?: Company) {
    list.set_error(null);
    set_saved_path(null);
    void work.run(() => run_action(async (asked) => {
      let path: unknown;
      if (format !== "md") {
        path = await project_report_export(asked, report.uuid, format, company ? company.itemIndex : null);
      } else if (company) {
        path = await artifact_download_markdown(comparable_markdown(company), safe_file_name(company.name, "md"));
      } else {
        const reply = (await project_report(asked, report.uuid)) as ReportDetail | null;
        path = await artifact_download_markdown(report_markdown(reply), safe_file_name(reply?.name ?? "", "md"));
      }
      if (typeof path === "string") set_saved_path(path);
    }), "d" + work_key(report.cuid, company?.itemIndex));
  }

  function export_all(format: "docx" | "pdf") {
    list.set_error(null);
    set_saved_path(null);
    void work.run(() => run_action(async (asked) => {
      const path = await project_export(asked, format);
      if (typeof path === "string") set_saved_path(path);
    }), "e");
  }

  function confirm_removal(report: ReportListItem) {
    set_pending_removal(null);
    list.set_error(null);
    void run_action(
      async (asked) => {
        await project_report_remove(asked, report.uuid);
        removed.current.add(report.uuid);
        list.edit((shown) => shown.filter((r) => r.cuid !== report.cuid));
      },
      (text) => `Could not remove ${report.name}: ${text}`,
    );
  }

  function confirm_company_removal({ report, company }: CompanyRemoval) {
    set_pending_company_removal(null);
    list.set_error(null);
    void run_action(
      async (asked) => {
        await project_report_comparable_remove(asked, report.uuid, company.itemIndex);
        companies.drop_company(report.cuid, company.itemIndex);
      },
      (text) => `Could not remove ${company.name}: ${text}`,
    );
  }

  function open_catalogue() {
    set_catalogue_open(true);
    const asked = projectUuid;
    project_products(asked).then(
      (reply) => {
        if (list.current_project() !== asked) return;
        const products = (reply as { products?: ProjectProduct[] } | null)?.products ?? [];
        set_product_statuses(Object.fromEntries(products.filter((p) => p.sku).map((p) => [p.sku, p.status ?? ""])));
      },
      () => {},
    );
  }

  function run_chosen(product: CatalogueProduct) {
    set_catalogue_open(false);
    last_run_name.current = product.name;
    set_run_request({ sku: product.sku ?? "", name: product.name });
  }

  const actions: RowActions = {
    open: (report) => latest.current.onOpenReport(report),
    toggle: (report) => {
      if (expanded === report.cuid) return set_expanded(null);
      set_expanded(report.cuid);
      if (!(report.cuid in companies.entries)) companies.read(projectUuid, report);
    },
    status_action,
    copy,
    download,
    remove: set_pending_removal,
    remove_company: (report, company) => set_pending_company_removal({ report, company }),
    open_company: (report, company) => latest.current.onOpenComparable(report, company.name),
  };

  const started = (uuid: string) => {
    if (uuid === latest.current.projectUuid) list.reload();
    send_research_started(uuid);
  };

  return (
    <section data-slot="research-panel" className="flex h-full min-h-0 flex-col gap-2 overflow-y-auto p-3">
      <header className="flex items-center gap-2">
        <h2 className="flex-1 text-sm font-semibold">Research</h2>
        {reports !== null && reports.length > 0 && <ExportAllMenu busy={work.busy("e")} onExport={export_all} />}
        <Button variant="outline" size="xs" onClick={open_catalogue}>
          <PlusIcon />
          Add
        </Button>
      </header>
      {error !== null && <p className="text-xs text-destructive">{error}</p>}
      {saved_path !== null && <SavedToLine path={saved_path} />}
      {reports === null ? (
        <p className="text-sm text-muted-foreground">Loading…</p>
      ) : reports.length === 0 ? (
        <p className="text-sm text-muted-foreground">Agent findings collect here, each cited back to a source.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {reports.map((report) => (
            <ReportRow
              key={report.cuid}
              report={report}
              current={report.uuid === openReportUuid}
              expanded={expanded === report.cuid}
              companies={companies.entries[report.cuid]}
              loadingCompanies={companies.loading === report.cuid}
              busy={work.busy}
              actions={actions}
            />
          ))}
        </ul>
      )}

      <AddResearchDialog
        open={catalogue_open}
        onOpenChange={set_catalogue_open}
        onProject={product_statuses}
        subjectKind={projectSubjectKind}
        onRun={run_chosen}
      />
      <RunDialog
        projectUuid={projectUuid}
        projectName={projectName}
        projectSubjectKind={projectSubjectKind}
        sku={run_request?.sku ?? null}
        productName={run_request?.name ?? ""}
        initialAnswers={run_request?.focus ? { focus: run_request.focus } : undefined}
        onOpenChange={(open) => !open && set_run_request(null)}
        onStarted={started}
        onGateReady={(uuid) => set_review({ uuid, name: last_run_name.current })}
      />
      <ComparableReviewDialog
        projectUuid={projectUuid}
        productName={review?.name ?? ""}
        reportUuid={review?.uuid ?? null}
        onOpenChange={(open) => !open && set_review(null)}
        onConfirmed={started}
      />
      <RemovalConfirmation
        open={pending_removal !== null}
        onCancel={() => set_pending_removal(null)}
        onConfirm={() => pending_removal && confirm_removal(pending_removal)}
        title="Remove this research?"
        text={`${pending_removal?.name ?? ""} will be removed from this project, along with everything the chat learned from it. This cannot be undone.`}
        action="Remove research"
      />
      <RemovalConfirmation
        open={pending_company_removal !== null}
        onCancel={() => set_pending_company_removal(null)}
        onConfirm={() => pending_company_removal && confirm_company_removal(pending_company_removal)}
        title="Remove this comparable?"
        text={`${pending_company_removal?.company.name ?? ""} will be removed from ${pending_company_removal?.report.name ?? ""}. The rest of the comparison is unaffected. This cannot be undone.`}
        action="Remove comparable"
      />
    </section>
  );
}

function ExportAllMenu({ busy, onExport }: { busy: boolean; onExport: (format: "docx" | "pdf") => void }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild disabled={busy}>
        <Button
          variant="ghost"
          size="xs"
          disabled={busy}
          title="Export every report — summary, research and audit — as one file"
        >
          {busy ? <Spinner /> : <ChevronDownIcon />}
          Export all
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent>
        <DropdownMenuItem onSelect={() => onExport("docx")}>Export as Word</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onExport("pdf")}>Export as PDF</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

interface RemovalConfirmationProps {
  open: boolean;
  onCancel: () => void;
  onConfirm: () => void;
  title: string;
  text: string;
  action: string;
}

function RemovalConfirmation({ open, onCancel, onConfirm, title, text, action }: RemovalConfirmationProps) {
  return (
    <ConfirmDialog open={open} onOpenChange={(next) => !next && onCancel()}>
      <ConfirmDialogContent>
        <ConfirmDialogHeader>
          <ConfirmDialogTitle>{title}</ConfirmDialogTitle>
          <ConfirmDialogDescription>{text}</ConfirmDialogDescription>
        </ConfirmDialogHeader>
        <ConfirmDialogFooter>
          <ConfirmDialogCancel>Cancel</ConfirmDialogCancel>
          <ConfirmDialogAction variant="destructive" onClick={onConfirm}>
            {action}
          </ConfirmDialogAction>
        </ConfirmDialogFooter>
      </ConfirmDialogContent>
    </ConfirmDialog>
  );
}

import { useRef, useState, type ReactNode, type RefObject } from "react";
import { Alert, AlertDescription } from "../kit/Alert";
import { Button } from "../kit/Button";
import { ArrowLeftIcon, CircleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../kit/Tabs";
import { use_interval } from "../kit/use_interval";
import type { ReportDetail } from "../native/records";
import { AuditSection, report_audit } from "./AuditSection";
import { ComparedCompaniesList } from "./ComparedCompaniesList";
import { EntityRecordSection } from "./EntityRecordSection";
import { ReportArticle, type ArticleContext } from "./ReportArticle";
import { classify_report_failure, report_failure_title } from "./report_failure";
import { datafeed_label } from "./report_fields";
import { use_report_reading } from "./use_report_reading";

type ReportTab = "summary" | "research" | "audit";

const RUNNING_POLL_MS = 6000;
const AUDIT_POLL_MS = 8000;

const is_auditing = (status: string | null | undefined) => status === "pending" || status === "running";

function ReaderFrame({
  header,
  tabs,
  tab,
  onTab,
  scroller,
  children,
}: {
  header: ReactNode;
  tabs: boolean;
  tab: ReportTab;
  onTab: (tab: ReportTab) => void;
  scroller?: RefObject<HTMLDivElement | null>;
  children: ReactNode;
}) {
  return (
    <Tabs value={tab} onValueChange={(value) => onTab(value as ReportTab)} className="flex h-full min-h-0 flex-col gap-0">
      <header className="flex flex-wrap items-center gap-3 border-b px-4 py-2">
        {header}
        {tabs && (
          <TabsList className="ml-auto">
            <TabsTrigger value="summary">Summary</TabsTrigger>
            <TabsTrigger value="research">Research</TabsTrigger>
            <TabsTrigger value="audit">Audit</TabsTrigger>
          </TabsList>
        )}
      </header>
      <div ref={scroller} className="min-h-0 flex-1 overflow-auto px-6 py-5" data-slot="report-scroller">
        {children}
      </div>
    </Tabs>
  );
}

function Loading({ spinner }: { spinner: boolean }) {
  return (
    <p className="flex items-center gap-2 text-sm text-muted-foreground">
      {spinner && <Spinner />}
      Loading…
    </p>
  );
}

function LoadFailure({ error, back, onBack, showText }: { error: string; back: string; onBack: () => void; showText: boolean }) {
  const known = classify_report_failure(error) !== "other";
  return (
    <div className="flex flex-col items-start gap-3">
      <p className="text-sm">{report_failure_title(error)}</p>
      <Button variant="outline" onClick={onBack}>
        {back}
      </Button>
      {showText && !known && <p className="text-xs break-words text-muted-foreground">{error}</p>}
    </div>
  );
}

function Notice({ title, children, error }: { title: string; children?: ReactNode; error?: boolean }) {
  return (
    <Alert variant={error ? "default" : "info"} className={error ? "border-destructive/40 text-destructive" : undefined}>
      {error && <CircleAlertIcon aria-hidden="true" />}
      <AlertDescription>
        <p className="font-medium">{title}</p>
        {children}
      </AlertDescription>
    </Alert>
  );
}

export interface ReportViewProps {
  projectUuid: string;
  reportUuid: string;
  onBack: () => void;
  onOpenComparable: (companyName: string) => void;
}

/** One research report of a project, with its Summary, Research and Audit. */
export function ReportView({ projectUuid, reportUuid, onBack, onOpenComparable }: ReportViewProps) {
  const [tab, setTab] = useState<ReportTab>("summary");
  const scroller = useRef<HTMLDivElement>(null);
  const { report, error, poll } = use_report_reading(projectUuid, reportUuid, "", {
    forgetMissing: true,
    cachePolls: false,
  });
  use_interval(poll, RUNNING_POLL_MS, report?.status === "running", [projectUuid, reportUuid]);
  use_interval(poll, AUDIT_POLL_MS, is_auditing(report?.auditStatus), [projectUuid, reportUuid]);

  const readable = !error && report !== null && report.status !== "failed" && report.status !== "awaiting_selection";
  const context = (onOpenDatafeed: () => void): ArticleContext => ({
    datafeedLabel: datafeed_label(report),
    onOpenDatafeed,
    notable: { source: "report", label: report?.name ?? "", projectUuid },
  });
  const show_research = () => setTab("research");
  const scroll_to_top = () => scroller.current?.scrollTo?.({ top: 0 });

  const header = (
    <>
      <Button variant="ghost" size="sm" onClick={onBack}>
        <ArrowLeftIcon aria-hidden="true" />
        Back to chat
      </Button>
      <h2 className="min-w-0 truncate text-sm font-semibold">{report?.name ?? "…"}</h2>
    </>
  );

  return (
    <ReaderFrame header={header} tabs={readable} tab={tab} onTab={setTab} scroller={scroller}>
      {error ? (
        <LoadFailure error={error} back="Back to chat" onBack={onBack} showText />
      ) : report === null ? (
        <Loading spinner />
      ) : report.status === "awaiting_selection" ? (
        <Notice title="Waiting on your selection.">
          <p>This run is paused until the comparable set is confirmed — look for it in the Research list.</p>
        </Notice>
      ) : report.status === "failed" ? (
        <Notice title="This run did not finish." error>
          {report.failureReason && <p>{report.failureReason}</p>}
        </Notice>
      ) : (
        <ReportTabs
          report={report}
          summaryContext={context(show_research)}
          researchContext={context(scroll_to_top)}
          onOpenComparable={onOpenComparable}
        />
      )}
    </ReaderFrame>
  );
}

function ReportTabs({
  report,
  summaryContext,
  researchContext,
  onOpenComparable,
}: {
  report: ReportDetail;
  summaryContext: ArticleContext;
  researchContext: ArticleContext;
  onOpenComparable: (companyName: string) => void;
}) {
  const comparables = report.comparables ?? [];
  return (
    <>
      <TabsContent value="summary" className="flex flex-col gap-6">
        <ReportArticle
          text={report.markdown}
          context={summaryContext}
          empty={
            comparables.length > 0
              ? "Each company below is being researched. The comprehensive report appears here once every comparison is in."
              : "The article is still being written."
          }
        />
        <ComparedCompaniesList comparables={comparables} onOpen={onOpenComparable} />
      </TabsContent>
      <TabsContent value="research" className="flex flex-col gap-6">
        {report.entityFacts && <EntityRecordSection facts={report.entityFacts} />}
        <ReportArticle
          text={report.research}
          context={researchContext}
          empty="No research document was recorded for this run."
        />
      </TabsContent>
      <TabsContent value="audit">
        {/* The audit's citations act as the summary's do. */}
        <AuditSection audit={report_audit(report.audit)} status={report.auditStatus} context={summaryContext} />
      </TabsContent>
    </>
  );
}

export interface ComparableReportViewProps {
  projectUuid: string;
  reportUuid: string;
  companyName: string;
  onBack: () => void;
}

/** One company of a comparison report, with the same three tabs. */
export function ComparableReportView({ projectUuid, reportUuid, companyName, onBack }: ComparableReportViewProps) {
  // Each company opens on its Summary.
  const shown = `${projectUuid}\n${reportUuid}\n${companyName}`;
  const [chosen, setChosen] = useState<{ shown: string; tab: ReportTab }>({ shown, tab: "summary" });
  if (chosen.shown !== shown) setChosen({ shown, tab: "summary" });
  const tab = chosen.shown === shown ? chosen.tab : "summary";
  const { report, error, poll } = use_report_reading(projectUuid, reportUuid, companyName, {
    forgetMissing: false,
    cachePolls: true,
  });
  const comparable = report?.comparables?.find((c) => c.name === companyName) ?? null;
  const busy = report?.status === "running" || is_auditing(comparable?.auditStatus);
  use_interval(poll, RUNNING_POLL_MS, busy, [projectUuid, reportUuid, companyName]);

  const failed = comparable?.status === "failed";
  const context: ArticleContext = { notable: { source: "report", label: companyName, projectUuid } };
  const header = (
    <>
      <Button variant="ghost" size="sm" onClick={onBack}>
        <ArrowLeftIcon aria-hidden="true" />
        {report?.name ?? "Back"}
      </Button>
      <h2 className="min-w-0 truncate text-sm font-semibold">{companyName}</h2>
    </>
  );

  return (
    <ReaderFrame
      header={header}
      tabs={!error && comparable !== null && !failed}
      tab={tab}
      onTab={(next) => setChosen({ shown, tab: next })}
    >
      {error ? (
        <LoadFailure error={error} back="Back" onBack={onBack} showText={false} />
      ) : report && !comparable && report.status !== "running" ? (
        <p className="text-sm">{companyName} is not part of this comparison.</p>
      ) : failed ? (
        <Notice title={`Research on ${companyName} did not complete. The comprehensive report does not include it.`} error />
      ) : report ? (
        <>
          <TabsContent value="summary">
            <ReportArticle text={comparable?.summary} context={context} empty="Still being written." />
          </TabsContent>
          <TabsContent value="research">
            <ReportArticle text={comparable?.research} context={context} empty="Still being researched." />
          </TabsContent>
          <TabsContent value="audit">
            <AuditSection
              audit={report_audit(comparable?.audit)}
              status={comparable?.auditStatus ?? "pending"}
              context={context}
            />
          </TabsContent>
        </>
      ) : (
        <Loading spinner={false} />
      )}
    </ReaderFrame>
  );
}

import type { ReactNode } from "react";
import { CircleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import type { ReportAudit } from "../native/records";
import { ReportArticle, has_text, type ArticleContext } from "./ReportArticle";

/** An audit worth showing: an object without an "error" key that holds a document. */
export function report_audit(value: unknown): ReportAudit | null {
  if (typeof value !== "object" || value === null || Array.isArray(value) || "error" in value) return null;
  const audit = value as ReportAudit;
  return has_text(audit.document) ? audit : null;
}

export interface AuditSectionProps {
  audit: ReportAudit | null;
  status: string | null | undefined;
  context: ArticleContext;
}

function Section({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-sm font-semibold">{heading}</h3>
      {children}
    </section>
  );
}

export function AuditSection({ audit, status, context }: AuditSectionProps) {
  if (!audit) return <AuditWaiting status={status} />;
  return (
    <div className="flex flex-col gap-6" data-slot="audit-section">
      {audit.model && (
        <p className="text-sm text-muted-foreground">
          Checked independently by {audit.model}. Neither model wrote the report.
        </p>
      )}
      <Section heading="The report against its research">
        <ReportArticle text={audit.document} context={context} />
      </Section>
      <Section heading="The research against its cited sources">
        <ReportArticle
          text={audit.research}
          context={context}
          empty="This run captured no source excerpts, so the research could not be checked against them."
        />
      </Section>
    </div>
  );
}

function AuditWaiting({ status }: { status: string | null | undefined }) {
  if (status === "failed") {
    return (
      <p className="flex items-center gap-2 text-sm text-muted-foreground">
        <CircleAlertIcon className="size-4 text-destructive" aria-hidden="true" />
        The audit did not complete. The report above is unaffected.
      </p>
    );
  }
  if (status === "running") {
    return (
      <p className="flex items-center gap-2 text-sm text-muted-foreground">
        <Spinner />
        Checking now.
      </p>
    );
  }
  return <p className="text-sm text-muted-foreground">The audit runs after the report and has not finished yet.</p>;
}

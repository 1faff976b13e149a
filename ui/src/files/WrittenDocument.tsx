import type { Artifact } from "../native/records";
import { CircleAlertIcon } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
import { DocumentHeader } from "./BackToChat";
import { MarkdownText } from "./MarkdownText";
import { NoteCapture } from "./NoteCapture";
import { citation_titles, gap_note_text, section_body } from "./document_sections";

export interface WrittenDocumentProps {
  projectUuid: string;
  doc: Artifact;
  buffers: Readonly<Record<string, string>>;
  onBack: () => void;
}

export function WrittenDocument({ projectUuid, doc, buffers, onBack }: WrittenDocumentProps) {
  return (
    <article data-slot="written-document" className="flex min-h-0 flex-1 flex-col">
      <DocumentHeader title={doc.title} onBack={onBack}>
        {doc.status === "generating" && (
          <span className="flex items-center gap-1 text-sm text-muted-foreground">
            <Spinner /> Writing
          </span>
        )}
      </DocumentHeader>
      <div className="min-h-0 flex-1 overflow-y-auto px-6 py-4">
        <NoteCapture source="document" label={doc.title} projectUuid={projectUuid}>
          {(doc.sections ?? []).map((section) => {
            const body = section_body(section, buffers[section.key]);
            const gap = gap_note_text(section);
            const chips = citation_titles(section, doc.showCitations === true);
            return (
              <section key={section.key} data-section={section.key} className="mb-6 flex flex-col gap-2">
                <h2 className="text-lg font-semibold">{section.title}</h2>
                {body.kind === "failed" && (
                  <p className="flex items-center gap-2 text-sm text-destructive">
                    <CircleAlertIcon className="size-4" aria-hidden="true" />
                    {body.message}
                  </p>
                )}
                {body.kind === "text" && (
                  <MarkdownText className="md text-sm" text={body.markdown} />
                )}
                {body.kind === "waiting" && (
                  <p className="flex items-center gap-2 text-sm text-muted-foreground">
                    <Spinner /> Waiting
                  </p>
                )}
                {gap !== null && <p className="rounded-md bg-muted/50 p-2 text-xs text-muted-foreground">{gap}</p>}
                {chips.length > 0 && (
                  <ul className="flex flex-wrap gap-1">
                    {chips.map((title) => (
                      <li key={title} data-slot="citation-chip" className="rounded-full border px-2 py-0.5 text-xs">
                        {title}
                      </li>
                    ))}
                  </ul>
                )}
              </section>
            );
          })}
        </NoteCapture>
      </div>
    </article>
  );
}

import type { ReactNode } from "react";
import type { ProjectListItem } from "../native/records";
import { Drawer, DrawerContent, DrawerDescription, DrawerHeader, DrawerTitle } from "../kit/Drawer";
import { date_run, listing_label, search_index_label } from "./project_labels";

interface Row {
  label: string;
  value: string | null | undefined;
  mono?: boolean;
}

/** Everything held about a project, section by section; empty rows are left out. */
export function project_detail_sections(project: ProjectListItem): { title: string; rows: Row[] }[] {
  const entity = project.primaryEntity;
  const listing = entity?.listing;
  return [
    {
      title: "Identity",
      rows: [
        { label: "Name", value: project.name },
        { label: "Legal entity", value: entity?.legalEntityName },
        { label: "Website", value: entity?.domain, mono: true },
        { label: "Location", value: entity?.location },
      ],
    },
    {
      title: "Listing",
      rows: [
        { label: "Ownership", value: listing_label(entity) },
        { label: "Ticker", value: listing?.ticker, mono: true },
        { label: "Exchange", value: listing?.exchangeMic, mono: true },
        { label: "Listed in", value: listing?.country, mono: true },
        {
          label: "Verification",
          value: listing
            ? listing.registryBacked === true
              ? "Confirmed against public registers"
              : "Not fully confirmed against registers"
            : null,
        },
      ],
    },
    {
      title: "Provenance",
      rows: [
        { label: "Date run", value: date_run(project.createdAt) },
        { label: "You searched for", value: entity?.submittedName },
        { label: "Resolved by", value: entity?.source === "manual" ? "Added as typed" : "Intake agent" },
        { label: "Confidence", value: entity?.confidence },
        { label: "Search index", value: search_index_label(project.vectorStore) },
        { label: "Visible to", value: project.scope === "organization" ? "Your organization" : "Only you" },
      ],
    },
  ].map((section) => ({ ...section, rows: section.rows.filter((row) => typeof row.value === "string" && row.value !== "") }));
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">{title}</h3>
      {children}
    </section>
  );
}

export interface ProjectDetailsDrawerProps {
  project: ProjectListItem;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function ProjectDetailsDrawer({ project, open, onOpenChange }: ProjectDetailsDrawerProps) {
  const description = project.primaryEntity?.description;
  const note = project.primaryEntity?.interpretationNote;
  return (
    <Drawer open={open} onOpenChange={onOpenChange}>
      <DrawerContent>
        <DrawerHeader>
          <DrawerTitle>{project.name}</DrawerTitle>
          <DrawerDescription>Everything held for this project.</DrawerDescription>
        </DrawerHeader>
        <div className="flex flex-col gap-5 overflow-y-auto px-4 pb-6">
          {project_detail_sections(project).map((section) => (
            <Section key={section.title} title={section.title}>
              <dl className="grid grid-cols-[8rem_1fr] gap-x-3 gap-y-1.5 text-sm">
                {section.rows.map((row) => (
                  <div key={row.label} className="contents">
                    <dt className="text-muted-foreground">{row.label}</dt>
                    <dd className={row.mono ? "font-mono break-all" : "break-words"}>{row.value}</dd>
                  </div>
                ))}
              </dl>
            </Section>
          ))}
          {description && (
            <Section title="Description">
              <p className="text-sm">{description}</p>
            </Section>
          )}
          {note && (
            <Section title="Notes from the intake">
              <p className="text-sm">{note}</p>
            </Section>
          )}
        </div>
      </DrawerContent>
    </Drawer>
  );
}

import { Fragment } from "react";
import type { ProjectListItem } from "../native/records";
import type { BriefCategory } from "../feeds/brief_categories";
import type { Route } from "./shell_state";

interface Crumb {
  label: string;
  to?: Route;
}

export function crumbs_of(route: Route, projects: ProjectListItem[] | null, categories: readonly BriefCategory[]): Crumb[] {
  switch (route.view) {
    case "home":
      return [];
    case "projects":
      return route.intake === true
        ? [{ label: "Projects", to: { view: "projects" } }, { label: "Add Project" }]
        : [{ label: "Projects" }];
    case "project": {
      const item = (projects ?? []).find((p) => p.uuid === route.uuid);
      return [{ label: "Projects", to: { view: "projects" } }, { label: item?.name ?? "Project" }];
    }
    case "briefs": {
      const category = categories.find(([key]) => key === route.category);
      return category
        ? [{ label: "Daily Brief", to: { view: "briefs", category: "all" } }, { label: category[1] }]
        : [{ label: "Daily Brief" }];
    }
    case "billing":
      return [{ label: "Billing" }];
    case "settings":
      return [{ label: "Settings" }];
  }
}

export interface BreadcrumbsProps {
  route: Route;
  projects: ProjectListItem[] | null;
  briefCategories: readonly BriefCategory[];
  onNavigate: (route: Route) => void;
}

export function Breadcrumbs({ route, projects, briefCategories, onNavigate }: BreadcrumbsProps) {
  const crumbs = crumbs_of(route, projects, briefCategories);
  return (
    <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-2 text-[15px]">
      {crumbs.map((crumb, index) => (
        <Fragment key={index}>
          {index > 0 && <span className="text-muted-foreground">/</span>}
          {crumb.to ? (
            <button
              type="button"
              className="shrink-0 text-muted-foreground hover:text-foreground"
              onClick={() => onNavigate(crumb.to!)}
            >
              {crumb.label}
            </button>
          ) : (
            <span className="min-w-0 truncate font-semibold text-foreground" title={crumb.label}>
              {crumb.label}
            </span>
          )}
        </Fragment>
      ))}
    </nav>
  );
}

/** What the intake hands to the projects page to create a project. */
export interface NewProject {
  name: string;
  subjectKind?: string | null;
  entity?: unknown;
  products?: unknown;
  openingRecommendation?: unknown;
}

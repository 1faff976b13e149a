// The projects screen as the frame loads it: the page of the projects and
// project routes and, on a project's route, its header, in one file.
export { ProjectsPage } from "./ProjectsPage";
export { ProjectHeader } from "./ProjectHeader";

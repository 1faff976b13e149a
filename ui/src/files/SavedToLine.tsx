import { merge_classes } from "../kit/merge_classes";

/** The last two components of a saved path, split at "/" and "\", joined with "/". */
export function saved_path_tail(path: string): string {
  return path
    .split(/[\\/]/)
    .filter((part) => part !== "")
    .slice(-2)
    .join("/");
}

export interface SavedToLineProps {
  path: string;
  className?: string;
}

/** Where a file was saved: the path's tail, with the whole path on hover. */
export function SavedToLine({ path, className }: SavedToLineProps) {
  return (
    <p data-slot="saved-to" title={path} className={merge_classes("shrink-0 truncate text-xs text-muted-foreground", className)}>
      Saved to {saved_path_tail(path)}
    </p>
  );
}

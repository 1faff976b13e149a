export function ReportWatcher() {
  return null;
}

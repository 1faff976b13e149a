const UNITS = ["B", "KB", "MB", "GB"];

/** A byte count as "1.5 KB"; nothing for 0 or a missing size. */
export function format_file_size(bytes: number | null | undefined): string {
  if (!bytes) return "";
  // The floor of log base 1024, counted exactly rather than through floating logarithms.
  let index = 0;
  while (index < UNITS.length - 1 && bytes >= 1024 ** (index + 1)) index++;
  const value = Math.round((bytes / 1024 ** index) * 10) / 10;
  return `${value} ${UNITS[index]}`;
}

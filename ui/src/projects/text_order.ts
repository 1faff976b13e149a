/**
 * A comparator that puts the greatest text first, comparing code units (for
 * date-time texts: newest first); a missing text counts as "" and comes last.
 * With a stable sort, equal texts keep their order.
 */
export function greatest_text_first<T>(key: (item: T) => unknown): (a: T, b: T) => number {
  const text = (item: T) => {
    const value = key(item);
    return typeof value === "string" ? value : "";
  };
  return (a, b) => {
    const ta = text(a);
    const tb = text(b);
    return ta === tb ? 0 : ta < tb ? 1 : -1;
  };
}

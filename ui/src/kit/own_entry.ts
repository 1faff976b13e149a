/** The table's own entry under a key read from outside, so "constructor" or "toString" find nothing. */
export const own_entry = <T>(table: Record<string, T>, key: string | null | undefined): T | undefined =>
  key != null && Object.hasOwn(table, key) ? table[key] : undefined;

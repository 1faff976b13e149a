/**
 * The objects of a list read from outside (a service answer, local storage):
 * anything else in it (null, a number, a string, a nested list) is left out,
 * so one odd item cannot break a screen. Null when the value is not a list.
 */
export function object_items<T extends object>(value: unknown): T[] | null {
  if (!Array.isArray(value)) return null;
  return value.filter((item): item is T => typeof item === "object" && item !== null && !Array.isArray(item));
}

// The lists of what the page reads from outside (a native reply, a value kept
// in local storage), read in one place for every screen: a list keeps only its
// object items (null, numbers, texts and nested lists are left out), each read
// in turn; a value where a list belongs that is not one is left absent, as if
// it had never been sent.

/**
 * How a record's lists are read, by name: 0 keeps their objects as they are,
 * a shape reads each object's own lists, and a function reads the value itself
 * (one object inside the record, a list of texts).
 */
export interface Lists {
  readonly [key: string]: 0 | Lists | ((value: unknown) => unknown);
}

const is_object = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const is_text = (value: unknown) => typeof value === "string";

/** The items of a list that pass `keep`; undefined when the value is not a list. */
const list_where = (keep: (item: unknown) => boolean) => (value: unknown) =>
  Array.isArray(value) ? value.filter(keep) : undefined;

/** A list of texts keeps only its texts. */
export const texts = list_where(is_text);
/** A list whose items are texts or objects (a catalogue product's stages) keeps those. */
export const texts_or_objects = list_where((item) => is_text(item) || is_object(item));
const objects = list_where(is_object);

/** The objects of a list, each read with `items`; undefined when the value is not a list. */
export function object_list<T extends object>(value: unknown, items: 0 | Lists = 0): T[] | undefined {
  const kept = objects(value);
  return (items ? kept?.map((item) => read_lists(item, items)) : kept) as T[] | undefined;
}

/** The record with its named lists read; anything but an object is answered as it is. */
export function read_lists<T = unknown>(value: unknown, lists: Lists): T {
  if (!is_object(value)) return value as T;
  const read = { ...value };
  for (const [key, items] of Object.entries(lists))
    read[key] = typeof items === "function" ? items(read[key]) : object_list(read[key], items);
  return read as T;
}

/** Reads one object of a record (not a list) with its own lists. */
export const one = (lists: Lists) => (value: unknown) => read_lists(value, lists);

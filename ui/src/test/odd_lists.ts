// What a reply or a cached value may hold where a list of objects belongs:
// odd items beside the good ones (`kept`: the good ones still show), or a
// value that is no list at all (read as if the list were missing).
export interface OddList {
  odd: string;
  list: (...good: object[]) => unknown;
  kept: boolean;
}

export const ODD_LISTS: readonly OddList[] = [
  { odd: "[null]", list: (...good) => [null, ...good], kept: true },
  { odd: "[1]", list: (...good) => [1, ...good], kept: true },
  { odd: '["x"]', list: (...good) => ["x", ...good], kept: true },
  { odd: "{}", list: () => ({}), kept: false },
];

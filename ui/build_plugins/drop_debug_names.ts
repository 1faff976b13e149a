import type { Plugin } from "vite";

// Radix's packages are built with kept names: every function and class is
// passed through a `__name(value, "Name")` helper that sets its `name` for
// debuggers. Those calls are side effects to the bundler, so they keep code
// nobody imports (whole unused classes) and add a call per function. Nothing
// reads the names at run time; this drops the helper, leaving each value as
// it was.

interface Node {
  type: string;
  start: number;
  end: number;
  [key: string]: unknown;
}

const is_node = (value: unknown): value is Node =>
  typeof value === "object" && value !== null && typeof (value as Node).type === "string";

/** The text ranges to cut so that each `__name(value, "Name")` becomes `(value)`. */
export function debug_name_cuts(code: string, program: Node): Array<[number, number]> {
  const cuts: Array<[number, number]> = [];
  const visit = (node: Node) => {
    const callee = node.callee as Node | undefined;
    const args = node.arguments as Node[] | undefined;
    if (node.type === "CallExpression" && callee?.type === "Identifier" && callee.name === "__name" && args?.length === 2) {
      if (code.slice(callee.start, callee.end) !== "__name") throw new Error("drop_debug_names: offsets do not match the text");
      cuts.push([callee.start, callee.end], [args[0].end, args[1].end]);
    }
    for (const value of Object.values(node)) {
      for (const child of Array.isArray(value) ? value : [value]) if (is_node(child)) visit(child);
    }
  };
  visit(program);
  return cuts;
}

/** Removes the given ranges; they never overlap (a nested call lies inside its parent's value). */
export function apply_cuts(code: string, cuts: Array<[number, number]>): string {
  let out = "";
  let at = 0;
  for (const [start, end] of [...cuts].sort((a, b) => a[0] - b[0])) {
    out += code.slice(at, start);
    at = end;
  }
  return out + code.slice(at);
}

export function drop_debug_names(): Plugin {
  return {
    name: "vaxel:drop-debug-names",
    apply: "build",
    transform: {
      filter: { id: /node_modules[\\/]@radix-ui[\\/]/, code: "__name(" },
      handler(code) {
        const cuts = debug_name_cuts(code, this.parse(code) as unknown as Node);
        return { code: apply_cuts(code, cuts), map: null };
      },
    },
  };
}

import type { Plugin } from "vite";

// Metadata that only development tools read, as some packages ship it:
// - `__name(value, "Name")`: Radix's packages are built with kept names, every
//   function and class passed through a helper that sets its `name` for
//   debuggers. The calls are side effects to the bundler, so they keep code
//   nobody imports (whole unused classes) and add a call per function.
// - `Component.propTypes = {...}`: run-time prop checks, which React 19 no
//   longer reads.
// Nothing reads either at run time; this drops them, leaving each value as it was.

interface Node {
  type: string;
  start: number;
  end: number;
  [key: string]: unknown;
}

type Cut = [start: number, end: number];

const is_node = (value: unknown): value is Node =>
  typeof value === "object" && value !== null && typeof (value as Node).type === "string";

const child = (node: Node, key: string) => node[key] as Node | undefined;

// `__name(value, "Name")` becomes `(value)`.
function name_call_cuts(node: Node): Cut[] {
  const callee = child(node, "callee");
  const args = node.arguments as Node[] | undefined;
  if (node.type !== "CallExpression" || callee?.type !== "Identifier" || callee.name !== "__name" || args?.length !== 2) return [];
  return [
    [callee.start, callee.end],
    [args[0].end, args[1].end],
  ];
}

// A statement `X.propTypes = ...;` goes.
function prop_types_cuts(node: Node): Cut[] {
  const assignment = child(node, "expression");
  const target = assignment && child(assignment, "left");
  const property = target && child(target, "property");
  const is_prop_types =
    node.type === "ExpressionStatement" &&
    assignment?.type === "AssignmentExpression" &&
    assignment.operator === "=" &&
    target?.type === "MemberExpression" &&
    !target.computed &&
    property?.name === "propTypes";
  return is_prop_types ? [[node.start, node.end]] : [];
}

/** The text ranges to cut; a cut statement's inner cuts are left out, so no two overlap. */
export function dev_metadata_cuts(program: Node): Cut[] {
  const cuts: Cut[] = [];
  const visit = (node: Node) => {
    const statement = prop_types_cuts(node);
    if (statement.length > 0) {
      cuts.push(...statement);
      return;
    }
    cuts.push(...name_call_cuts(node));
    for (const value of Object.values(node)) {
      for (const item of Array.isArray(value) ? value : [value]) if (is_node(item)) visit(item);
    }
  };
  visit(program);
  return cuts;
}

/** Removes the given ranges, which do not overlap. */
export function apply_cuts(code: string, cuts: Cut[]): string {
  let out = "";
  let at = 0;
  for (const [start, end] of [...cuts].sort((a, b) => a[0] - b[0])) {
    out += code.slice(at, start);
    at = end;
  }
  return out + code.slice(at);
}

export function strip_dev_metadata(): Plugin {
  return {
    name: "vaxel:strip-dev-metadata",
    apply: "build",
    transform: {
      filter: { id: /node_modules/, code: /__name\(|\.propTypes\s*=/ },
      handler(code) {
        const cuts = dev_metadata_cuts(this.parse(code) as unknown as Node);
        return cuts.length > 0 ? { code: apply_cuts(code, cuts), map: null } : null;
      },
    },
  };
}

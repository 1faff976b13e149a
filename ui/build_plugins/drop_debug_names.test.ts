import { parseAst } from "vite";
import { describe, expect, it } from "vitest";
import { apply_cuts, debug_name_cuts } from "./drop_debug_names";

const drop = (code: string) => apply_cuts(code, debug_name_cuts(code, parseAst(code) as never));

describe("drop_debug_names", () => {
  it.each([
    ["a statement", `function f() {}\n__name(f, "f");`, `function f() {}\n(f);`],
    ["a wrapped value", `const C = __name((p) => p.x, "C");`, `const C = ((p) => p.x);`],
    ["nested calls", `const a = __name(() => __name(() => 1, "inner"), "outer");`, `const a = (() => (() => 1));`],
    ["a class's static block", `class K extends Map { static { __name(this, "K"); } }`, `class K extends Map { static { (this); } }`],
    ["text after a multi-byte character", `const s = "é→"; __name(s, "s"); const t = 1;`, `const s = "é→"; (s); const t = 1;`],
  ])("%s", (_name, code, expected) => {
    expect(drop(code)).toBe(expected);
    expect(() => parseAst(drop(code))).not.toThrow();
  });

  it("leaves other calls and a helper with another arity alone", () => {
    const code = `name(f, "f"); obj.__name(f, "f"); __name(f);`;
    expect(drop(code)).toBe(code);
  });
});

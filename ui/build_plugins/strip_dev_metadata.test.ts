import { parseAst } from "vite";
import { describe, expect, it } from "vitest";
import { apply_cuts, dev_metadata_cuts } from "./strip_dev_metadata";

const strip = (code: string) => apply_cuts(code, dev_metadata_cuts(parseAst(code) as never));

describe("strip_dev_metadata", () => {
  it.each([
    ["a name statement", `function f() {}\n__name(f, "f");`, `function f() {}\n(f);`],
    ["a named value", `const C = __name((p) => p.x, "C");`, `const C = ((p) => p.x);`],
    ["nested names", `const a = __name(() => __name(() => 1, "inner"), "outer");`, `const a = (() => (() => 1));`],
    ["a class's static block", `class K extends Map { static { __name(this, "K"); } }`, `class K extends Map { static { (this); } }`],
    ["text after a multi-byte character", `const s = "é→"; __name(s, "s"); const t = 1;`, `const s = "é→"; (s); const t = 1;`],
    ["prop types", `E.propTypes = { a: P.string };\nE.displayName = "E";`, `\nE.displayName = "E";`],
    ["prop types inside a function, holding a name", `function m() { X.propTypes = { f: __name(g, "g") }; return X; }`, `function m() {  return X; }`],
  ])("%s", (_name, code, expected) => {
    expect(strip(code)).toBe(expected);
    expect(() => parseAst(strip(code))).not.toThrow();
  });

  it("leaves other calls and assignments alone", () => {
    const code = `name(f, "f"); obj.__name(f, "f"); __name(f); a.propTypes; x[propTypes] = 1; E.propTypes += 1;`;
    expect(strip(code)).toBe(code);
  });
});

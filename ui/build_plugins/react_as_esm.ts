import { createRequire } from "node:module";
import type { Plugin } from "vite";

// React ships as CommonJS. Bundled as is, every screen reaches it through the
// module object: each `jsx(...)` and `useState(...)` call is written
// `(0,x.jsx)(...)`, thousands of times over. Read through a small ES module
// that names React's exports, the calls link straight to them. React's own
// CommonJS (react-dom requiring react) keeps the module object as it is.

const require = createRequire(import.meta.url);
const FACADES: Record<string, string> = { react: "\0vaxel:react", "react/jsx-runtime": "\0vaxel:react/jsx-runtime" };
const IDENTIFIER = /^[A-Za-z_$][\w$]*$/;

/** The text of the ES module that re-exports the CommonJS module `specifier`. */
export function facade_source(specifier: string, names: string[]): string {
  const exported = names.filter((name) => IDENTIFIER.test(name) && name !== "default");
  return [
    `import module from ${JSON.stringify(specifier)};`,
    "export default module;",
    `export const { ${exported.join(", ")} } = module;`,
  ].join("\n");
}

export function react_as_esm(): Plugin {
  return {
    name: "vaxel:react-as-esm",
    apply: "build",
    enforce: "pre",
    resolveId(source, importer, options) {
      if (!(source in FACADES) || importer === FACADES[source] || options.kind === "require-call") return null;
      return FACADES[source];
    },
    load(id) {
      const specifier = Object.keys(FACADES).find((name) => FACADES[name] === id);
      return specifier ? facade_source(specifier, Object.keys(require(specifier))) : null;
    },
  };
}

// Syntax highlighting of code blocks as a tree of classed spans and text (never markup). Each
// grammar is its own chunk, fetched the first time a block in its language is drawn.
import type { Root } from "hast";
import type { LanguageFn } from "highlight.js";
import { createLowlight } from "lowlight";

type Loader = () => Promise<{ default: LanguageFn }>;

const GRAMMARS: Record<string, Loader> = {
  typescript: () => import("highlight.js/lib/languages/typescript"),
  javascript: () => import("highlight.js/lib/languages/javascript"),
  python: () => import("highlight.js/lib/languages/python"),
  go: () => import("highlight.js/lib/languages/go"),
  rust: () => import("highlight.js/lib/languages/rust"),
  c: () => import("highlight.js/lib/languages/c"),
  cpp: () => import("highlight.js/lib/languages/cpp"),
  java: () => import("highlight.js/lib/languages/java"),
  bash: () => import("highlight.js/lib/languages/bash"),
  json: () => import("highlight.js/lib/languages/json"),
  yaml: () => import("highlight.js/lib/languages/yaml"),
  ini: () => import("highlight.js/lib/languages/ini"),
  sql: () => import("highlight.js/lib/languages/sql"),
  xml: () => import("highlight.js/lib/languages/xml"),
  css: () => import("highlight.js/lib/languages/css"),
  diff: () => import("highlight.js/lib/languages/diff"),
  markdown: () => import("highlight.js/lib/languages/markdown"),
};

const ALIASES: Record<string, string> = {
  ts: "typescript",
  tsx: "typescript",
  mts: "typescript",
  js: "javascript",
  jsx: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  node: "javascript",
  py: "python",
  python3: "python",
  golang: "go",
  rs: "rust",
  h: "c",
  "c++": "cpp",
  cc: "cpp",
  cxx: "cpp",
  hpp: "cpp",
  sh: "bash",
  shell: "bash",
  zsh: "bash",
  console: "bash",
  jsonc: "json",
  yml: "yaml",
  toml: "ini",
  html: "xml",
  htm: "xml",
  svg: "xml",
  patch: "diff",
  md: "markdown",
};

/** The grammar for a fence's language word, or null when none of ours reads it. */
export function grammarName(language: string): string | null {
  const word = language.trim().toLowerCase();
  const name = ALIASES[word] ?? word;
  return Object.hasOwn(GRAMMARS, name) ? name : null;
}

const lowlight = createLowlight();
const loading = new Map<string, Promise<void>>();

function load(name: string): Promise<void> {
  let pending = loading.get(name);
  if (!pending) {
    pending = GRAMMARS[name]().then(
      (grammar) => lowlight.register(name, grammar.default),
      (failure: unknown) => {
        // An embedded chunk that does not load is a damaged build; the block stays plain.
        loading.delete(name);
        console.error("a grammar failed to load", failure);
      },
    );
    loading.set(name, pending);
  }
  return pending;
}

/** Highlights `code` once its grammar is in; null for a language without one. */
export async function highlight(code: string, language: string): Promise<Root | null> {
  const name = grammarName(language);
  if (!name) return null;
  await load(name);
  return lowlight.registered(name) ? lowlight.highlight(name, code) : null;
}

export type DiffLineKind = "add" | "del" | "hunk" | "meta" | "same";

/** How a line of a diff block is coloured, as in the review panel. */
export function diffLineKind(line: string): DiffLineKind {
  if (line.startsWith("+++ ") || line.startsWith("--- ") || line.startsWith("diff ")) return "meta";
  if (line.startsWith("@@")) return "hunk";
  if (line.startsWith("+")) return "add";
  if (line.startsWith("-")) return "del";
  return "same";
}

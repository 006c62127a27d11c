import { describe, expect, it } from "vitest";

import { coveredBy, patternMatches, type SavedRule } from "./saved-rules";

describe("saved rule patterns match as the engine's do", () => {
  it.each([
    ["python3 *", "python3 tools/check.py", true],
    ["python3 *", "python3", true],
    ["python3 *", "python3x", false],
    ["python3 *", "sudo python3 x", false],
    ["git status", "git status", true],
    ["git status", "git status --short", false],
    ["*", "rm -rf ~", true],
    ["src/*.ts", "src/a.ts", true],
    ["a?c", "abc", true],
    ["a.c", "abc", false],
    ["echo (x)", "echo (x)", true],
    ["echo *", "echo a\nrm -rf ~", true],
  ])("%j against %j: %s", (pattern, text, matches) => expect(patternMatches(pattern, text)).toBe(matches));
});

describe("a request covered by saved rules", () => {
  const rules: SavedRule[] = [
    { workspace: "/w", permission: "bash", pattern: "python3 *" },
    { workspace: "/w", permission: "bash", pattern: "git status" },
    { workspace: "/other", permission: "edit", pattern: "*" },
  ];
  it.each([
    ["every pattern covered", "/w", { permission: "bash", patterns: ["python3 a.py", "git status"] }, true],
    ["one pattern not covered", "/w", { permission: "bash", patterns: ["python3 a.py", "rm x"] }, false],
    ["another kind", "/w", { permission: "edit", patterns: ["python3 a.py"] }, false],
    ["another workspace's rule", "/w", { permission: "edit", patterns: ["a.txt"] }, false],
    ["that workspace", "/other", { permission: "edit", patterns: ["a.txt"] }, true],
    ["no patterns", "/other", { permission: "edit", patterns: [] }, false],
  ])("%s", (_name, workspace, request, covered) =>
    expect(coveredBy(rules, workspace, { id: "p", ...request })).toBe(covered),
  );
});

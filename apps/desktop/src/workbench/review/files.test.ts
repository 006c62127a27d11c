import { describe, expect, it } from "vitest";

import {
  displayPath,
  fileBadge,
  filterChanged,
  filterFileList,
  joinWorkspacePath,
  moveSelection,
  pathParts,
  rowCounts,
  totals,
} from "./files";

describe("review rules", () => {
  it.each([
    ["??", "A", "added"],
    ["A", "A", "added"],
    ["AM", "A", "added"],
    ["D", "D", "deleted"],
    ["R", "R", "modified"],
    ["C", "C", "modified"],
    ["M", "M", "modified"],
    ["MM", "M", "modified"],
    ["UU", "M", "modified"],
    // A work-tree-only change arrives trimmed ("M", "D"), so a deletion there is still D.
    [" D", "M", "modified"],
  ])("status %j shows badge %s (%s)", (status, letter, style) => {
    expect(fileBadge(status)).toEqual({ letter, style });
  });

  it.each([
    ["/Users/ann/code/app", "~/code/app"],
    ["/home/ann/Documents/Corvane", "~/Documents/Corvane"],
    ["/Users/ann", "/Users/ann"],
    ["/Users/ann/", "/Users/ann/"],
    ["/srv/work", "/srv/work"],
  ])("path %s displays as %s", (path, shown) => {
    expect(displayPath(path)).toBe(shown);
  });

  it("splits and joins paths", () => {
    expect(pathParts("src/lib/a.ts")).toEqual({ dir: "src/lib/", name: "a.ts" });
    expect(pathParts("a.ts")).toEqual({ dir: "", name: "a.ts" });
    expect(joinWorkspacePath("/w//", "//src/a.ts")).toBe("/w/src/a.ts");
  });

  it("filters changed files case-insensitively and keeps the totals of all files", () => {
    const files = [
      { path: "src/App.tsx", status: "M", added: 3, removed: 1 },
      { path: "docs/readme.md", status: "??", added: 5, removed: 0 },
    ];
    expect(filterChanged(files, "  APP ").map((f) => f.path)).toEqual(["src/App.tsx"]);
    expect(filterChanged(files, "")).toHaveLength(2);
    expect(totals(files)).toEqual({ added: 8, removed: 1 });
  });

  it.each([
    ["before the counts come", { added: 0, removed: 0 }, false, { kind: "none" }],
    ["a counted file", { added: 3, removed: 1 }, true, { kind: "lines", added: 3, removed: 1 }],
    ["a file too large to count", { added: 0, removed: 0, large: true }, true, { kind: "large" }],
    ["a large file before the counts come", { added: 0, removed: 0, large: true }, false, { kind: "none" }],
  ])("a row shows %s", (_, counts, counted, shown) => {
    expect(rowCounts({ path: "f", status: "??", ...counts }, counted)).toEqual(shown);
  });

  it("lists at most 800 matching files, in order", () => {
    const paths = Array.from({ length: 1000 }, (_, i) => `dir/File${i}.txt`);
    const all = filterFileList(paths, "");
    expect([all.length, all[0], all[799]]).toEqual([800, "dir/File0.txt", "dir/File799.txt"]);
    expect(filterFileList(paths, "FILE99")).toEqual([
      "dir/File99.txt",
      ...[0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map((d) => `dir/File99${d}.txt`),
    ]);
  });

  it.each([
    ["ArrowDown", -1, 3, 0],
    ["ArrowDown", 1, 3, 2],
    ["ArrowDown", 2, 3, 2],
    ["ArrowUp", 2, 3, 1],
    ["ArrowUp", 0, 3, 0],
    ["Enter", 1, 3, null],
    ["ArrowDown", -1, 0, null],
  ])("%s from %i of %i rows goes to %s", (key, index, count, next) => {
    expect(moveSelection(key as string, index as number, count as number)).toBe(next);
  });
});

import { describe, expect, it } from "vitest";

import { buildIndex, rankPaths, type FinderEntry } from "./rank";

const files = (...paths: string[]): FinderEntry[] => paths.map((path) => ({ path, folder: false }));

describe("rankPaths", () => {
  const cases: { name: string; paths: string[]; query: string; expected: string[] }[] = [
    {
      name: "an exact file name beats a segment prefix and a subsequence",
      paths: ["src/app/main.tsx", "lib/main", "docs/maintenance.md", "m/a/i/n.c"],
      query: "main",
      expected: ["lib/main", "src/app/main.tsx", "docs/maintenance.md", "m/a/i/n.c"],
    },
    {
      name: "a prefix of any segment, not only the name; shorter paths first",
      paths: ["a/very/long/path/config.ts", "config/x.ts", "src/reconfig.ts"],
      query: "conf",
      expected: ["config/x.ts", "a/very/long/path/config.ts", "src/reconfig.ts"],
    },
    {
      name: "case-insensitive, and a query across segments",
      paths: ["Src/Views/Composer.tsx", "src/vc.ts", "other.ts"],
      query: "svc",
      expected: ["src/vc.ts", "Src/Views/Composer.tsx"],
    },
    {
      name: "a slash in the query matches across a segment boundary",
      paths: ["apps/desktop/src/x.ts", "src/x.ts", "tests/src-x.ts"],
      query: "src/x",
      expected: ["src/x.ts", "apps/desktop/src/x.ts"],
    },
    { name: "nothing that lacks a letter", paths: ["abc", "acb"], query: "abd", expected: [] },
  ];
  it.each(cases)("$name", ({ paths, query, expected }) => {
    expect(rankPaths(buildIndex(files(...paths)), query, 50).map((e) => e.path)).toEqual(expected);
  });

  it("keeps the best few of many, in order", () => {
    const many = Array.from({ length: 1000 }, (_, i) => "dir" + i + "/file" + i + ".ts");
    const got = rankPaths(buildIndex(files(...many, "file.ts")), "file", 3).map((e) => e.path);
    expect(got).toEqual(["file.ts", "dir0/file0.ts", "dir1/file1.ts"]);
  });

  it("answers a query typed on, and one taken back, as a fresh index would", () => {
    const paths = files("src/app.ts", "src/apple.ts", "lib/a.ts", "docs/b.md", "apply.ts");
    const typed = buildIndex(paths);
    for (const query of ["a", "ap", "app", "appl", "ap", "a", "b", "sr"]) {
      const got = rankPaths(typed, query, 3).map((e) => e.path);
      expect(got, query).toEqual(rankPaths(buildIndex(paths), query, 3).map((e) => e.path));
    }
  });

  it("puts recent paths first on an empty query, then the shortest", () => {
    const index = buildIndex(files("zz/long/name.ts", "b.ts", "a/c.ts", "gone.ts"));
    const got = rankPaths(index, "", 3, ["zz/long/name.ts", "missing.ts"]).map((e) => e.path);
    expect(got).toEqual(["zz/long/name.ts", "b.ts", "a/c.ts"]);
  });
});

import { describe, expect, it } from "vitest";

import { readComments } from "./comment-store";
import { anchorIndex, commentsPrompt, linesBetween, type ReviewComment } from "./comments";
import { parseDiff } from "./diff";

const DIFF = [
  "diff --git a/src/a.ts b/src/a.ts",
  "--- a/src/a.ts",
  "+++ b/src/a.ts",
  "@@ -10,4 +10,5 @@",
  " const a = 1;",
  "-const b = 2;",
  "+const b = 3;",
  "+const c = `x`;",
  " const d = 4;",
  " export { a };",
].join("\n");
const lines = parseDiff(DIFF);
const at = (text: string) => lines.findIndex((l) => l.text === text);

function comment(file: string, from: string, to: string, body: string): ReviewComment {
  return { id: body, workspace: "/w", file, lines: linesBetween(lines, at(from), at(to)), body, sent: false };
}

describe("the comments prompt", () => {
  const one = comment("src/a.ts", "const b = 3;", "const b = 3;", "用常量");
  const range = comment("src/a.ts", "const d = 4;", "const a = 1;", "这几行合并");
  const removed = comment("src/a.ts", "const b = 2;", "const b = 2;", "为什么删掉？");
  const outdated = comment("src/b.ts", "const c = `x`;", "const c = `x`;", "  换成单引号  ");

  it.each([
    ["one line", [one], "1. src/a.ts 第 11 行\n```diff\n+const b = 3;\n```\n用常量"],
    [
      "a range picked upwards, a removed line in it",
      [range],
      "1. src/a.ts 第 10–13 行\n```diff\n const a = 1;\n-const b = 2;\n+const b = 3;\n+const c = `x`;\n const d = 4;\n```\n这几行合并",
    ],
    [
      "a removed line",
      [removed],
      "1. src/a.ts 原文件第 11 行（已删除）\n```diff\n-const b = 2;\n```\n为什么删掉？",
    ],
    [
      "an outdated comment",
      [outdated],
      "1. src/b.ts 第 12 行（评论之后这些行已有改动，以下是评论时的内容）\n```diff\n+const c = `x`;\n```\n换成单引号",
    ],
  ])("%s", (_, comments, expected) => {
    const items = comments.map((c) => ({ comment: c, outdated: c === outdated }));
    expect(commentsPrompt(items)).toBe(`请根据下面 1 条代码审查评论修改代码：\n\n${expected}`);
  });

  it("numbers several comments in one prompt", () => {
    const text = commentsPrompt([one, removed].map((c) => ({ comment: c, outdated: false })));
    expect(text.startsWith("请根据下面 2 条代码审查评论修改代码：\n\n1. src/a.ts 第 11 行")).toBe(true);
    expect(text).toContain("\n\n2. src/a.ts 原文件第 11 行（已删除）");
  });

  it("fences quoted backticks with a longer fence", () => {
    const fenced = comment("x.md", "const a = 1;", "const a = 1;", "b");
    fenced.lines[0].text = "```js";
    expect(commentsPrompt([{ comment: fenced, outdated: false }])).toContain("````diff\n ```js\n````\n");
  });
});

describe("a comment's lines", () => {
  it("stops at a hunk header", () => {
    const two = parseDiff("@@ -1 +1 @@\n-a\n+b\n@@ -9 +9 @@\n c");
    expect(linesBetween(two, 1, 4).map((l) => l.text)).toEqual(["a", "b"]);
  });

  it.each([
    ["unchanged", DIFF, at("const d = 4;")],
    ["moved down by a line above", DIFF.replace("@@ -10,4 +10,5 @@", "@@ -10,4 +11,5 @@"), null],
    ["its text edited", DIFF.replace("+const b = 3;", "+const b = 5;"), null],
    ["its file no longer changed", "", null],
  ])("anchors when %s", (_, diff, expected) => {
    expect(anchorIndex(comment("src/a.ts", "const b = 3;", "const d = 4;", "x"), parseDiff(diff))).toBe(
      expected,
    );
  });

  it("reads back what was stored and drops what it cannot read", () => {
    const kept = comment("src/a.ts", "const b = 3;", "const b = 3;", "ok");
    const stored = JSON.stringify([kept, { ...kept, id: 5 }, { ...kept, lines: [] }, "x"]);
    expect(readComments(stored)).toEqual([kept]);
    expect(readComments("{not json")).toEqual([]);
  });
});

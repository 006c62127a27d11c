import { describe, expect, it } from "vitest";

import { folderName, promptTitle, relativeTime, tabAvatar } from "./text";

describe("folder name", () => {
  it.each([
    ["/home/u/site", "site"],
    ["/home/u/site/", "site"],
    ["plain", "plain"],
    ["/", "/"],
    ["", ""],
  ])("%j → %j", (path, name) => expect(folderName(path)).toBe(name));
});

describe("relative time", () => {
  const now = 1_800_000_000;
  it.each([
    [0, ""],
    [null, ""],
    [now - 59, "刚刚"],
    [now - 60, "1 分钟前"],
    [now - 3599, "59 分钟前"],
    [now - 3600, "1 小时前"],
    [now - 86399, "23 小时前"],
    [now - 90000, "昨天"],
    [now - 172800, "2 天前"],
  ])("%s → %s", (ts, text) => expect(relativeTime(ts, now)).toBe(text));
});

describe("prompt title", () => {
  it.each([
    ["say: ## 构建结果概览\n这次改动涉及 **三个模块**", "say: 构建结果概览 这次改动涉及 三个模块"],
    ["# 标题\n\n- 第一项\n* 第二项\n1. 第三项", "标题 第一项 第二项 第三项"],
    ["把 `parse_args` 改成 _可选_ 并看 [文档](https://x.io/a_b)", "把 parse_args 改成 可选 并看 文档"],
    ["![图](a.png) ~~旧~~ __新__ ***都***", "图 旧 新 都"],
    ["```ts\nconst a = 2 * 3;\n```", "ts const a = 2 * 3;"],
    ["  多个   空格\t和\n\n换行  ", "多个 空格 和 换行"],
    ["snake_case_name 与 a*b*c 不变", "snake_case_name 与 a*b*c 不变"],
    [
      "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十",
      "一二三四五六七八九十一二三四五六七八九十一二三四五六七八",
    ],
    ["**", "**"],
    ["表：\n| 目录 | 用途 |\n|---|:--:|\n| src | 代码 |", "表： 目录 用途 src 代码"],
    ["a | b 不是表格", "a | b 不是表格"],
  ])("%j → %j", (prompt, title) => expect(promptTitle(prompt)).toBe(title));
});

describe("tab avatar", () => {
  it.each([
    ["say: hello", "S"],
    ["  构建结果", "构"],
    ["", "新"],
    ["   ", "新"],
    ["😀 smile", "😀"],
  ])("%j shows %s", (title, avatar) => expect(tabAvatar(title)).toBe(avatar));
});

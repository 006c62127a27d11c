import { describe, expect, it } from "vitest";

import { findRanges, markPieces, searchSessions, snippet } from "./search";

describe("finding words", () => {
  it.each<[string, string, string, [number, number][]]>([
    [
      "case is ignored",
      "Deploy the APP, deploy!",
      "deploy",
      [
        [0, 6],
        [16, 22],
      ],
    ],
    [
      "Chinese",
      "先部署，再部署",
      "部署",
      [
        [1, 3],
        [5, 7],
      ],
    ],
    ["mixed scripts", "用 Docker 部署", "docker 部", [[2, 10]]],
    [
      "no overlap",
      "aaaa",
      "aa",
      [
        [0, 2],
        [2, 4],
      ],
    ],
    ["nothing", "hello", "你好", []],
    ["empty query", "hello", "", []],
  ])("%s", (_name, text, query, ranges) => {
    expect(findRanges(text, query)).toEqual(ranges);
  });

  it("marks each occurrence as its own numbered piece", () => {
    expect(markPieces("Ab ab", "AB", 3)).toEqual([
      { text: "Ab", hit: true, index: 3 },
      { text: " ", hit: false },
      { text: "ab", hit: true, index: 4 },
    ]);
    expect(markPieces("plain", "x")).toEqual([{ text: "plain", hit: false }]);
  });

  it("cuts an excerpt around the first hit on one line", () => {
    const text = "开头".repeat(30) + "\n关键字 Here\n" + "结尾".repeat(30);
    const pieces = snippet(text, "here", 4);
    expect(pieces.map((p) => p.text).join("")).toBe("…关键字 Here 结尾结…");
    expect(pieces.filter((p) => p.hit).map((p) => p.text)).toEqual(["Here"]);
  });
});

describe("searching sessions", () => {
  const sessions = [
    { session: "s1", title: "部署到服务器", updated: 10 },
    { session: "s2", title: "修复 Deploy 脚本", updated: 30 },
    { session: "s3", title: "闲聊", updated: 40 },
    { session: "s4", title: "Deploy notes", updated: 5 },
    { session: "s5", title: "没有命中", updated: 50 },
  ];
  const texts = {
    s1: { messages: [{ id: "u-1", text: "怎么 deploy 呢" }] },
    s3: {
      messages: [
        { id: "u-2", text: "天气" },
        { id: "a-3", text: "可以先 DEPLOY 到测试环境" },
      ],
    },
  };

  it("ranks title starts, then titles, then messages, newer first", () => {
    const hits = searchSessions(" deploy ", sessions, texts);
    expect(hits.map((h) => [h.kind, h.session])).toEqual([
      ["title", "s4"],
      ["title", "s2"],
      ["message", "s3"],
      ["message", "s1"],
    ]);
    const s3 = hits[2];
    expect(s3.kind === "message" && s3.messageId).toBe("a-3");
  });

  it("finds Chinese words in titles and messages", () => {
    expect(searchSessions("部署", sessions, texts).map((h) => h.session)).toEqual(["s1"]);
    expect(searchSessions("测试环境", sessions, texts).map((h) => h.session)).toEqual(["s3"]);
  });
});

import { describe, expect, it } from "vitest";

import { commitMessageRequest, DIFF_BUDGET, readCommitMessage } from "./commit-message";

describe("the commit message request", () => {
  it("holds each diff, and cuts what is over the budget", () => {
    const big = "+x\n".repeat(DIFF_BUDGET);
    const [, user] = commitMessageRequest([
      { path: "a.txt", text: "diff a\n" },
      { path: "b.txt", text: big },
      { path: "c.txt", text: "diff c\n" },
    ]);
    expect(user.content.startsWith("为下面这些改动写提交说明：\n\ndiff a\n\n+x\n")).toBe(true);
    expect(user.content).toContain("（差异过长，已截断）\n\n（c.txt 等其余文件的差异已省略）");
    expect(user.content.length).toBeLessThan(DIFF_BUDGET + 200);
  });

  it.each([
    ["Fix the parser\n", "Fix the parser"],
    ["```\nFix the parser\n\nBody.\n```", "Fix the parser\n\nBody."],
    ["「修正解析」", "修正解析"],
  ])("reads %j", (answer, message) => {
    expect(readCommitMessage(answer)).toBe(message);
  });
});

import { describe, expect, it } from "vitest";

import { replyBlocks, stableChunks } from "./reply-blocks";

describe("replyBlocks", () => {
  it.each([
    ["plain text keeps its line breaks", "  a\nb  ", [{ kind: "paragraph", text: "a\nb" }]],
    [
      "language line dropped, trailing blanks cut",
      "see:\n```ts\nconst a = 1;\n  \n```\nafter",
      [
        { kind: "paragraph", text: "see:" },
        { kind: "code", text: "const a = 1;" },
        { kind: "paragraph", text: "after" },
      ],
    ],
    [
      "unclosed fence: the rest is code",
      "x\n```\nline 1\nline 2",
      [
        { kind: "paragraph", text: "x" },
        { kind: "code", text: "line 1\nline 2" },
      ],
    ],
    [
      "first line with spaces is code, not a tag",
      "```echo hi\nok```",
      [{ kind: "code", text: "echo hi\nok" }],
    ],
    ["tag-only fence is empty code", "```python```", [{ kind: "code", text: "" }]],
    ["markup stays text", "<b>x</b> **y**", [{ kind: "paragraph", text: "<b>x</b> **y**" }]],
  ])("%s", (_name, text, blocks) => expect(replyBlocks(text)).toEqual(blocks));
});

describe("stableChunks", () => {
  it("joins back to the text and keeps earlier cuts while the text grows", () => {
    const line = "word ".repeat(30) + "\n";
    let text = "";
    let previous: string[] = [];
    for (let i = 0; i < 200; i++) {
      text += line;
      const chunks = stableChunks(text, 1000);
      expect(chunks.join("")).toBe(text);
      // Every chunk but the last one of the previous cut survives unchanged.
      expect(chunks.slice(0, previous.length - 1)).toEqual(previous.slice(0, -1));
      previous = chunks;
    }
    expect(previous.length).toBeGreaterThan(20);
  });

  it("cuts a wall of words at blanks, keeping earlier cuts, and a single long word whole", () => {
    const words = "lorem ".repeat(2000);
    const chunks = stableChunks(words, 100);
    expect(chunks.join("")).toBe(words);
    expect(chunks.every((c) => c.length <= 406)).toBe(true);
    expect(stableChunks(words + "ipsum ", 100).slice(0, -1)).toEqual(chunks.slice(0, -1));
    expect(stableChunks("x".repeat(5000), 100)).toEqual(["x".repeat(5000)]);
  });
});

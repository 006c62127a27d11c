import { describe, expect, it } from "vitest";

import {
  backspaceMention,
  finderQuery,
  insertMention,
  liveMentions,
  mentionParts,
  type Mention,
} from "./mentions";

const file: Mention = { path: "src/a.ts", folder: false };
const folder: Mention = { path: "docs", folder: true };
const big: Mention = { path: "big.log", folder: false, note: "large" };

describe("finderQuery", () => {
  const cases: [string, number | undefined, { start: number; query: string } | null][] = [
    ["@", undefined, { start: 0, query: "" }],
    ["看看 @comp", undefined, { start: 3, query: "comp" }],
    ["mail@host", undefined, null],
    ["@src/a.ts ", undefined, null],
    ["@src/a.ts", undefined, null], // a chip already
    ["@ab cd", 3, { start: 0, query: "ab" }],
  ];
  it.each(cases)("%j at %s", (text, caret, expected) => {
    expect(finderQuery(text, caret ?? text.length, [file])).toEqual(expected);
  });
});

describe("mentions in the text", () => {
  it("inserts the token with a space, and Backspace at its end takes it whole", () => {
    const edit = insertMention("看 @sr 这里", 2, 5, file);
    expect(edit).toEqual({ text: "看 @src/a.ts 这里", caret: 12 });
    expect(backspaceMention(edit.text, 11, [file])).toEqual({ text: "看  这里", caret: 2 });
    expect(backspaceMention(edit.text, 10, [file])).toBeNull();
  });

  it("lets go of a mention whose token was edited", () => {
    expect(liveMentions("@src/a.tsx and @docs/", [file, folder])).toEqual([folder]);
  });

  it("sends files and folders as parts, a noted file by its path alone", () => {
    const parts = mentionParts("/home/u/我的 项目/", "@src/a.ts @docs/ @big.log", [file, folder, big]);
    expect(parts).toEqual([
      {
        type: "file",
        mime: "text/plain",
        url: "file:///home/u/%E6%88%91%E7%9A%84%20%E9%A1%B9%E7%9B%AE/src/a.ts",
        filename: "src/a.ts",
      },
      {
        type: "file",
        mime: "application/x-directory",
        url: "file:///home/u/%E6%88%91%E7%9A%84%20%E9%A1%B9%E7%9B%AE/docs",
        filename: "docs",
      },
    ]);
  });
});

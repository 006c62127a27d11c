import { describe, expect, it } from "vitest";

import { type MdNode, parseMarkdown } from "./parse";
import { LONG_LINE, ReplyUnits } from "./units";

const REPLY = [
  "## 项目结构",
  "",
  "这个项目分为三部分：",
  "",
  "```ts",
  "const a = 1;",
  "",
  "const b = 2;",
  "```",
  "",
  "- **src/**：代码",
  "",
  "  仍属于上一项的段落。",
  "- `test/`",
  "",
  "    缩进的内容",
  "",
  "| 名称 | 用途 |",
  "|---|---|",
  "| `a` | 第一 |",
  "",
  "> 引用",
  "",
  "最后一段，**加粗**。",
].join("\n");

/** The blocks without line numbers, which differ between a whole parse and a parse per unit. */
function shape(nodes: MdNode[]): unknown {
  return JSON.parse(JSON.stringify(nodes, (key, value: unknown) => (key === "map" ? undefined : value)));
}

/**
 * Feeds `text` in steps of `step` characters, as a whole text each time or, like a stream, as the
 * pieces it grows from; checks that units once kept stay the same objects and that units and tail
 * always join to the text so far.
 */
function feed(text: string, step: number, asPieces = false, units = new ReplyUnits(parseMarkdown)) {
  let result = units.update("");
  const seen: { text: string; value: MdNode[] }[] = [];
  const list: string[] = [];
  for (let at = 0; at < text.length; at += step) {
    const sofar = text.slice(0, at + step);
    list.push(text.slice(at, at + step));
    result = asPieces ? units.update(sofar, { list, count: list.length }) : units.update(sofar);
    seen.forEach((unit, i) => expect(result.units[i]).toBe(unit));
    seen.push(...result.units.slice(seen.length));
    expect(result.units.map((u) => u.text).join("") + result.tail).toBe(sofar);
  }
  return result;
}

describe("reply units", () => {
  it.each([
    [1, false],
    [7, false],
    [64, false],
    [7, true],
  ])(
    "kept while the reply streams in deltas of %i (as pieces: %s), reading as one parse",
    (step, asPieces) => {
      const result = feed(REPLY, step, asPieces);
      // Cut before the list, the table, the quote and the last paragraph; not inside the fence,
      // the list item's second paragraph or the indented block.
      expect(result.units.map((u) => u.text.split("\n")[0])).toEqual([
        "## 项目结构",
        "这个项目分为三部分：",
        "```ts",
        "- **src/**：代码",
        "| 名称 | 用途 |",
        "> 引用",
      ]);
      const blocks = [...result.units.map((u) => u.value), parseMarkdown(result.tail)].flat();
      expect(shape(blocks)).toEqual(shape(parseMarkdown(REPLY)));
    },
  );

  it.each([false, true])(
    "cuts a very long line of prose at blanks, where code spans and strong marks are closed (as pieces: %s)",
    (asPieces) => {
      const words = "word ".repeat(LONG_LINE / 5);
      const text = words + "`open " + words + "close` " + words + "**a " + words + "b** " + words + "end";
      const result = feed(text, 997, asPieces);
      // Not inside the code span or the strong text: the first cuts come right after them.
      expect(result.units.map((u) => [u.text.slice(-7), u.continued])).toEqual([
        ["close` ", false],
        ["rd b** ", true],
      ]);
      expect(result.units.every((u) => u.text.length >= LONG_LINE)).toBe(true);
      expect(result.tailContinued).toBe(true);
      expect(result.tail).toBe(words + "end");
    },
  );

  it("keeps a very long streamed line's units when the finished reply comes as one text", () => {
    const text = "word ".repeat(LONG_LINE * 8) + "end";
    const units = new ReplyUnits(parseMarkdown);
    const streamed = feed(text, 4093, true, units);
    const finished = units.update(text);
    expect(finished.units).toBe(streamed.units);
    expect(finished.units.length).toBeGreaterThan(30);
    expect(finished.units.map((u) => u.text).join("") + finished.tail).toBe(text);
  });

  it("never cuts a fence's opening line, however long", () => {
    const text = "~~~" + "x ".repeat(LONG_LINE) + "\ncode\n~~~\n";
    expect(feed(text, 997, true).units.map((u) => u.text)).toEqual([]);
  });

  it("starts afresh when the text is replaced instead of grown", () => {
    const units = new ReplyUnits(parseMarkdown);
    const first = units.update("# a\n\nb\n\nc").units;
    const replaced = units.update("# x\n\nb\n\nc");
    expect(replaced.units[0].text).toBe("# x\n\n");
    expect(replaced.units[0]).not.toBe(first[0]);
  });
});

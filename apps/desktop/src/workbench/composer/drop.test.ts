import { describe, expect, it } from "vitest";

import { droppedPaths, insideWorkspace } from "./drop";

describe("dropped paths", () => {
  it.each<[string, string, string, string[]]>([
    [
      "a URI list",
      "file:///home/u/a.txt\r\nfile:///home/u/b%20c.md\r\n",
      "",
      ["/home/u/a.txt", "/home/u/b c.md"],
    ],
    ["comments and blank lines", "# from the file manager\n\nfile:///x\n", "", ["/x"]],
    ["localhost, not another host", "file://localhost/x\nfile://evil.example/y\nhttps://a/b", "", ["/x"]],
    [
      "file links of HTML when the list is empty",
      "",
      '<a href="file:///w/a.png">a</a><a href="https://x">x</a>',
      ["/w/a.png"],
    ],
    ["a broken escape", "file:///a%E0%A4", "", []],
  ])("%s", (_name, uriList, html, expected) => {
    expect(droppedPaths(uriList, html)).toEqual(expected);
  });

  it.each<[string, string, string | null]>([
    ["/w", "/w/src/a.ts", "src/a.ts"],
    ["/w/", "/w/notes/", "notes"],
    ["/w", "/w", null],
    ["/w", "/work/a", null],
    ["/w", "/w/../etc/passwd", null],
    ["", "/a", null],
  ])("%s holds %s: %s", (workspace, path, expected) => {
    expect(insideWorkspace(workspace, path)).toBe(expected);
  });
});

import { describe, expect, it } from "vitest";

import type { PermissionRequest } from "./labels";
import {
  cardContent,
  MAX_CHARS,
  MAX_LINES,
  PREVIEW_LINES,
  shownBody,
  shownPath,
  type CardContent,
} from "./permission-card";

// Requests as the engine (1.19.5) sent them to a workspace in /tmp/ws, with the tool call's
// arguments the stream delivered before them.
const WS = "/tmp/ws";
const tool = { messageID: "msg_1", callID: "call_2_0" };
const header = (path: string) =>
  `Index: ${path}\n===================================================================\n--- ${path}\n+++ ${path}\n`;

const write: PermissionRequest = {
  id: "per_w",
  permission: "edit",
  patterns: ["tmp/ws/fresh.txt"],
  metadata: {
    filepath: "/tmp/ws/fresh.txt",
    diff: header("/tmp/ws/fresh.txt") + "@@ -0,0 +1,2 @@\n+hello\n+world\n\\ No newline at end of file\n",
  },
  always: ["*"],
  tool,
};
const writeInput = { content: "hello\nworld", filePath: "fresh.txt" };

const edit: PermissionRequest = {
  id: "per_e",
  permission: "edit",
  patterns: ["tmp/ws/old.txt"],
  metadata: {
    filepath: "/tmp/ws/old.txt",
    diff: header("/tmp/ws/old.txt") + "@@ -1,3 +1,4 @@\n one\n-two\n+TWO\n+more\n three\n",
  },
  always: ["*"],
  tool,
};

// A patch's own `filepath` is cut at the engine's root ("/"); its files keep the full path.
const patch: PermissionRequest = {
  id: "per_p",
  permission: "edit",
  patterns: ["tmp/ws/old.txt"],
  metadata: {
    filepath: "tmp/ws/old.txt",
    diff: header("/tmp/ws/old.txt") + "@@ -1,3 +1,3 @@\n-one\n+ONE\n two\n three\n\n",
    files: [
      {
        filePath: "/tmp/ws/old.txt",
        relativePath: "tmp/ws/old.txt",
        type: "update",
        additions: 1,
        deletions: 1,
      },
    ],
  },
  always: ["*"],
  tool,
};

const bash: PermissionRequest = {
  id: "per_b",
  permission: "bash",
  patterns: ["ls -la", "echo hi"],
  metadata: { command: "ls -la && echo hi" },
  always: ["ls *", "echo *"],
  tool,
};

const fetchRequest: PermissionRequest = {
  id: "per_f",
  permission: "webfetch",
  patterns: ["https://example.com/a?b=1"],
  metadata: { url: "https://example.com/a?b=1", format: "markdown" },
  always: ["*"],
  tool,
};

const outside: PermissionRequest = {
  id: "per_x",
  permission: "external_directory",
  patterns: ["/tmp/elsewhere/*"],
  metadata: { filepath: "/tmp/elsewhere/outside.txt", parentDir: "/tmp/elsewhere" },
  always: ["/tmp/elsewhere/*"],
  tool,
};

const writeOutside: PermissionRequest = {
  id: "per_wo",
  permission: "edit",
  patterns: ["tmp/elsewhere/outside.txt"],
  metadata: { filepath: "/tmp/elsewhere/outside.txt", diff: header("/tmp/elsewhere/outside.txt") },
  always: ["*"],
  tool,
};

const plain = (target: string, body: CardContent["body"] = null): CardContent => ({
  target,
  whole: false,
  folder: null,
  body,
});

describe("cardContent", () => {
  const cases: [string, PermissionRequest, CardContent][] = [
    [
      "a write shows its new content",
      { ...write, input: writeInput },
      plain("fresh.txt", { kind: "text", text: "hello\nworld" }),
    ],
    [
      "a write whose arguments have not come shows the engine's diff",
      write,
      plain("fresh.txt", {
        kind: "diff",
        text: "@@ -0,0 +1,2 @@\n+hello\n+world\n\\ No newline at end of file",
      }),
    ],
    [
      "a write outside the workspace keeps its leading slash",
      { ...writeOutside, input: { content: "out there", filePath: "/tmp/elsewhere/outside.txt" } },
      plain("/tmp/elsewhere/outside.txt", { kind: "text", text: "out there" }),
    ],
    [
      "an edit shows its diff",
      { ...edit, input: { filePath: "/tmp/ws/old.txt", oldString: "two", newString: "TWO\nmore" } },
      plain("old.txt", { kind: "diff", text: "@@ -1,3 +1,4 @@\n one\n-two\n+TWO\n+more\n three" }),
    ],
    [
      "a patch names its files by their full paths",
      patch,
      plain("old.txt", { kind: "diff", text: "@@ -1,3 +1,3 @@\n-one\n+ONE\n two\n three" }),
    ],
    [
      "a command is shown whole with its folder",
      { ...bash, input: { command: "ls -la && echo hi" } },
      { target: "ls -la && echo hi", whole: true, folder: "文件夹：工作区根目录", body: null },
    ],
    [
      "a command run in a subfolder names it",
      { ...bash, input: { command: "ls -la && echo hi", workdir: "/tmp/ws/sub" } },
      { target: "ls -la && echo hi", whole: true, folder: "文件夹：sub", body: null },
    ],
    [
      "a command run outside names the folder in full",
      { ...bash, input: { command: "ls -la && echo hi", workdir: "/srv/data" } },
      { target: "ls -la && echo hi", whole: true, folder: "文件夹：/srv/data", body: null },
    ],
    [
      "a fetch shows its URL",
      fetchRequest,
      { target: "https://example.com/a?b=1", whole: true, folder: null, body: null },
    ],
    ["a folder outside the workspace", outside, plain("/tmp/elsewhere/outside.txt")],
    [
      "a request about a link names the link as given",
      { ...write, link: "docs/link.txt", input: writeInput },
      plain("docs/link.txt", { kind: "text", text: "hello\nworld" }),
    ],
    [
      "an edit naming its file filePath",
      { id: "p", permission: "edit", metadata: { filePath: "/tmp/ws/a.ts" } },
      plain("a.ts"),
    ],
    [
      "a kind without metadata shows its patterns",
      { id: "p", permission: "doom_loop", patterns: ["a", "b"] },
      plain("a，b"),
    ],
  ];
  it.each(cases)("%s", (_name, request, content) => expect(cardContent(request, WS)).toEqual(content));

  it("lists every file of a patch, with their diffs' names", () => {
    const two: PermissionRequest = {
      ...patch,
      metadata: {
        filepath: "tmp/ws/a.txt",
        diff:
          header("/tmp/ws/a.txt") + "@@ -1 +1 @@\n-a\n+A\n" + header("/srv/b.txt") + "@@ -1 +1 @@\n-b\n+B\n",
        files: [{ filePath: "/tmp/ws/a.txt" }, { filePath: "/srv/b.txt" }],
      },
    };
    expect(cardContent(two, WS)).toEqual(
      plain("a.txt，/srv/b.txt", {
        kind: "diff",
        text: "--- /tmp/ws/a.txt\n+++ /tmp/ws/a.txt\n@@ -1 +1 @@\n-a\n+A\n--- /srv/b.txt\n+++ /srv/b.txt\n@@ -1 +1 @@\n-b\n+B",
      }),
    );
  });
});

describe("shownPath", () => {
  it.each([
    ["/tmp/ws/a/b.txt", "a/b.txt"],
    ["/tmp/ws", ""],
    ["/tmp/wsx/b.txt", "/tmp/wsx/b.txt"],
    ["/etc/hosts", "/etc/hosts"],
    ["a/b.txt", "a/b.txt"],
  ])("%s → %j", (path, shown) => expect(shownPath(path, WS + "/")).toBe(shown));
});

describe("shownBody", () => {
  const lines = (n: number) => Array.from({ length: n }, (_, i) => "line " + (i + 1)).join("\n");
  it.each([
    ["short content whole", lines(3), false, lines(3), 0],
    ["long content cut to its first lines", lines(30), false, lines(PREVIEW_LINES), 30 - PREVIEW_LINES],
    ["opened, whole", lines(30), true, lines(30), 0],
    ["opened, up to the cap", lines(MAX_LINES + 5), true, lines(MAX_LINES), 5],
  ])("%s", (_name, text, open, shown, hidden) =>
    expect(shownBody({ kind: "text", text }, open)).toEqual({ text: shown, hidden }),
  );

  it("caps one huge line by size", () => {
    const shown = shownBody({ kind: "text", text: "x".repeat(MAX_CHARS * 3) + "\nend" }, true);
    expect(shown).toEqual({ text: "x".repeat(MAX_CHARS), hidden: 2 });
  });
});

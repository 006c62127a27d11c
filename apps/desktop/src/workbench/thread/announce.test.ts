import { describe, expect, it } from "vitest";

import { finishedReplyAnnouncement, permissionAnnouncement, streamingIds } from "./announce";
import type { ThreadMessage } from "../types";

const reply = (id: string, text: string, streaming?: boolean): ThreadMessage => ({
  id,
  role: "assistant",
  text,
  created_at: 1,
  streaming,
});

describe("announcements", () => {
  it.each([
    [[], ""],
    [
      [{ id: "p1", permission: "bash", metadata: { command: "git status" } }],
      "需要你的许可：运行命令 git status",
    ],
    [[{ id: "p1", permission: "edit", metadata: { filePath: "/w/a.ts" } }], "需要你的许可：修改文件 a.ts"],
    [
      [{ id: "p1", permission: "edit", metadata: { filePath: "/etc/a.ts" } }],
      "需要你的许可：修改文件 /etc/a.ts",
    ],
    [[{ id: "p1", permission: "doom_scroll" }], "需要你的许可：doom_scroll"],
    [
      [{ id: "p1", permission: "edit", metadata: { filepath: "/home/u/.bashrc" }, link: "setup.sh" }],
      "需要你的许可：修改文件 setup.sh 链接指向工作区外：/home/u/.bashrc",
    ],
    [
      [
        { id: "p1", permission: "read", patterns: ["a"] },
        { id: "p2", permission: "webfetch", patterns: ["https://x.example"] },
      ],
      "需要你的许可：访问网络 https://x.example",
    ],
  ])("pending %j is read as %j", (pending, text) => {
    expect(permissionAnnouncement(pending, "/w")).toBe(text);
  });

  it("a reply is announced once, when it ends, not while its text streams in", () => {
    let seen = streamingIds([]);
    const steps: [ThreadMessage[], string][] = [
      [[reply("a1", "", true)], ""],
      [[reply("a1", "你好", true)], ""],
      [[reply("a1", "你好，世界", true)], ""],
      [[reply("a1", "你好，世界。")], "回复完成：你好，世界。"],
      [[reply("a1", "你好，世界。")], ""],
    ];
    for (const [thread, expected] of steps) {
      expect(finishedReplyAnnouncement(seen, thread)).toBe(expected);
      seen = streamingIds(thread);
    }
  });

  it("an earlier finished reply in the thread is not announced again", () => {
    const before = streamingIds([reply("old", "旧的"), reply("a2", "", true)]);
    expect(finishedReplyAnnouncement(before, [reply("old", "旧的"), reply("a2", "新的")])).toBe(
      "回复完成：新的",
    );
  });
});

import { describe, expect, it } from "vitest";

import type { TurnChanges, TurnFileChange } from "../../host/commands";
import { undoNotes } from "./undo-notes";

const file = (path: string, status: TurnFileChange["status"], changed_since = false): TurnFileChange => ({
  path,
  status,
  added: 1,
  removed: 0,
  changed_since,
});
const turn = (parts: Partial<TurnChanges>): TurnChanges => ({
  files: [],
  skipped: [],
  git_dirs: [],
  kept: [],
  ignored_gone: [],
  moved_back: [],
  ...parts,
});
const IGNORED = "被忽略的文件不在撤销范围内。";

describe("undoNotes", () => {
  it.each<[string, TurnChanges[], string[]]>([
    ["an edit only", [turn({ files: [file("a.txt", "modified")] })], [IGNORED]],
    [
      "a moved .git beside an edit",
      [turn({ files: [file("a.txt", "modified")], git_dirs: [{ path: ".git", moved_to: ".git-moved" }] })],
      ["! Git 目录“.git”已被移动到“.git-moved”，撤销不会把它移回，请手动移回。", IGNORED],
    ],
    [
      "an ignored file renamed, and a new file",
      [
        turn({
          files: [file("env.backup", "added"), file("new.txt", "added")],
          moved_back: [{ from: "env.backup", to: ".env" }],
        }),
      ],
      [
        "本轮新建的文件会移到回收站，不会被删除。",
        "“env.backup”会改回原来的名字“.env”（被忽略的文件）。",
        IGNORED,
      ],
    ],
    [
      "an ignored file renamed only",
      [turn({ files: [file("env.backup", "added")], moved_back: [{ from: "env.backup", to: ".env" }] })],
      ["“env.backup”会改回原来的名字“.env”（被忽略的文件）。", IGNORED],
    ],
    [
      "an ignored file moved and changed",
      [turn({ files: [file("env.backup", "added")], ignored_gone: [".env"] })],
      [
        "本轮新建的文件会移到回收站，不会被删除。",
        IGNORED,
        "! 这些被忽略的文件在本轮中不见了，撤销无法找回：.env",
      ],
    ],
    [
      "two turns: a removed .git, a clone, an edit since, a large file",
      [
        turn({ files: [file("n.txt", "added", true)], kept: ["vendor/lib"], skipped: ["big.bin"] }),
        turn({ git_dirs: [{ path: "lib/.git", moved_to: "" }], kept: ["vendor/lib"] }),
      ],
      [
        "你之后修改过的文件，会先把你的版本移到回收站，再还原。",
        "! Git 目录“lib/.git”已不在原处，撤销无法恢复它。",
        "! 本轮新出现的 Git 仓库会保留在原处，不会撤销：vendor/lib",
        "被忽略的文件不在撤销范围内；超过 2 MB 的文件也不在：big.bin。",
      ],
    ],
  ])("%s", (_name, turns, expected) => {
    expect(undoNotes(turns).map((n) => (n.warning ? "! " : "") + n.text)).toEqual(expected);
  });
});

import { describe, expect, it } from "vitest";

import {
  alwaysRule,
  permissionDetail,
  permissionLinkNote,
  permissionTitle,
  retryNotice,
  toolActivityLabel,
  type PermissionRequest,
} from "./labels";

describe("toolActivityLabel", () => {
  it.each([
    ["bash", "运行命令…"],
    ["multiedit", "编辑文件…"],
    ["glob", "搜索文件…"],
    ["task", "运行子任务…"],
    ["todowrite", "运行 todowrite…"],
    ["toString", "运行 toString…"],
  ])("%s → %s", (tool, label) => expect(toolActivityLabel(tool)).toBe(label));
});

// Reasons as the engine's "retry" status carries them.
describe("retryNotice", () => {
  const refused =
    "Cannot connect to API: ECONNREFUSED: Unable to connect. Is the computer able to access the url?";
  it.each<[number, string, string, string | null]>([
    [2, "", "模型请求失败，正在第 2 次重试…", null],
    [3, refused, "无法连接到 Vantorix 网关，正在第 3 次重试…", refused],
    [
      1,
      "Provider request failed with HTTP 502",
      "Vantorix 网关出错（HTTP 502），正在第 1 次重试…",
      "Provider request failed with HTTP 502",
    ],
    [
      1,
      "Cannot connect to API: getaddrinfo ENOTFOUND gw.example",
      "网络不可用，正在第 1 次重试…",
      "Cannot connect to API: getaddrinfo ENOTFOUND gw.example",
    ],
    [4, "  Overloaded\n please wait ", "模型请求失败，正在第 4 次重试…", "Overloaded\n please wait"],
  ])("attempt %i, reason %j", (attempt, reason, text, detail) => {
    expect(retryNotice(attempt, reason)).toMatchObject({ text, detail });
    // No raw upstream word reaches the line itself.
    expect(text).not.toMatch(/Cannot|ECONNREFUSED|Provider|Overloaded/);
  });
});

describe("permission card texts", () => {
  const cases: [string, PermissionRequest, string, string][] = [
    [
      "edit with a file path",
      { id: "p", permission: "edit", metadata: { filePath: "/w/a.ts" } },
      "修改文件",
      "/w/a.ts",
    ],
    [
      "bash command wins over path",
      { id: "p", permission: "bash", metadata: { command: "ls", filePath: "/x" } },
      "运行命令",
      "ls",
    ],
    [
      "two patterns, no metadata",
      { id: "p", permission: "read", patterns: ["a/*", "b/*"] },
      "读取文件",
      "a/*，b/*",
    ],
    [
      "non-text command is skipped",
      { id: "p", permission: "bash", metadata: { command: 3 }, patterns: ["x"] },
      "运行命令",
      "x",
    ],
    [
      "neither: the kind itself",
      { id: "p", permission: "doom_loop", patterns: [] },
      "需要你的许可",
      "doom_loop",
    ],
    [
      "external directory",
      { id: "p", permission: "external_directory", patterns: ["/etc/*"] },
      "访问项目外部目录",
      "/etc/*",
    ],
  ];
  it.each(cases)("%s", (_name, request, title, detail) => {
    expect(permissionTitle(request)).toBe(title);
    expect(permissionDetail(request)).toBe(detail);
    expect(permissionLinkNote(request)).toBeNull();
  });

  const links: [string, PermissionRequest, string, string, string][] = [
    [
      "a read through a link out of the workspace",
      {
        id: "p",
        permission: "external_directory",
        patterns: ["/home/u/.secrets/*"],
        metadata: { filepath: "/home/u/.secrets/token", parentDir: "/home/u/.secrets" },
        link: "NOTES.md",
      },
      "访问项目外部目录",
      "NOTES.md",
      "链接指向工作区外：/home/u/.secrets/token",
    ],
    [
      "a write through a link names both",
      {
        id: "p",
        permission: "edit",
        patterns: ["home/u/.bashrc"],
        metadata: { filepath: "/home/u/.bashrc", diff: "" },
        link: "setup.sh",
      },
      "修改文件",
      "setup.sh",
      "链接指向工作区外：/home/u/.bashrc",
    ],
    [
      "no file named: the patterns",
      { id: "p", permission: "external_directory", patterns: ["/data/*"], link: "data" },
      "访问项目外部目录",
      "data",
      "链接指向工作区外：/data/*",
    ],
  ];
  it.each(links)("%s", (_name, request, title, detail, note) => {
    expect(permissionTitle(request)).toBe(title);
    expect(permissionDetail(request)).toBe(detail);
    expect(permissionLinkNote(request)).toBe(note);
  });

  it("takes the file as the engine names it when no other field does", () => {
    const request = { id: "p", permission: "edit", patterns: ["w/a.ts"], metadata: { filepath: "/w/a.ts" } };
    expect(permissionDetail(request)).toBe("/w/a.ts");
  });
});

describe("the rule 始终允许 saves", () => {
  it.each([
    ["a command's program", { permission: "bash", always: ["python3 *"] }, "以后自动允许：python3 *", false],
    [
      "two patterns",
      { permission: "bash", always: ["git status", "git diff *"] },
      "以后自动允许：git status，git diff *",
      false,
    ],
    ["every edit", { permission: "edit", always: ["*"] }, "以后自动允许：*", true],
    [
      "every path below",
      { permission: "read", always: ["src/*", "**/*"] },
      "以后自动允许：src/*，**/*",
      true,
    ],
    ["every command with arguments", { permission: "bash", always: ["* *"] }, "以后自动允许：* *", true],
    [
      "non-text patterns skipped",
      { permission: "bash", always: [3, "", "ls *"] },
      "以后自动允许：ls *",
      false,
    ],
  ])("%s", (_name, request, text, wide) => {
    expect(alwaysRule({ id: "p", ...request })).toEqual({ text, wide });
  });

  it.each([[undefined], [[]], ["*"]])("none when always is %j", (always) => {
    expect(alwaysRule({ id: "p", permission: "bash", always })).toBeNull();
  });
});

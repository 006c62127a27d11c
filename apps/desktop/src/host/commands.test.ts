import { afterEach, describe, expect, it, vi } from "vitest";

import * as host from "./commands";

// Tests run as a plain page: no host announced itself, so every wrapper gives its browser answer.
describe("host commands in browser mode", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, () => Promise<unknown>, unknown]>([
    ["stopEngine", () => host.stopEngine(), undefined],
    ["forgetEngine", () => host.forgetEngine(), undefined],
    ["defaultWorkspace", () => host.defaultWorkspace(), null],
    [
      "workspaceReview",
      () => host.workspaceReview("/w"),
      { is_git: false, branch: "", files: [], counted: true },
    ],
    ["workspaceDiff", () => host.workspaceDiff("/w", "a.ts"), ""],
    ["workspaceFiles", () => host.workspaceFiles("/w"), []],
    ["workspaceInitGit", () => host.workspaceInitGit("/w"), undefined],
    ["readTextFile", () => host.readTextFile("/w", "/w/a.ts"), ""],
    ["runCommand", () => host.runCommand("/w", "ls"), { code: 1, stdout: "", stderr: "终端只在桌面端可用" }],
    ["openPath", () => host.openPath("/w/a.ts"), undefined],
    ["revealPath", () => host.revealPath("/w/a.ts"), undefined],
    ["engineConfigStatus", () => host.engineConfigStatus("/w"), null],
    ["trustEngineConfig", () => host.trustEngineConfig("/w", "d", true), null],
  ])("%s answers the fixed replacement", async (_name, call, answer) => {
    await expect(call()).resolves.toEqual(answer);
  });

  it.each<[string, () => Promise<unknown>, string]>([
    [
      "startEngine",
      () => host.startEngine({ apiKey: "k", baseUrl: "b", model: "m", models: [], imageModels: [] }),
      "OpenCode 内核只在桌面端运行",
    ],
    ["saveSessionFile", () => host.saveSessionFile("a.md", "x"), "导出会话需要桌面端"],
    ["installSkill", () => host.installSkill("s", "x"), "安装技能需要桌面端"],
    ["googleLogin", () => host.googleLogin("https://x"), "Google 登录只在桌面端可用"],
  ])("%s fails with its fixed text", async (_name, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });

  it("opens external pages in a new window without opener and referrer", async () => {
    const open = vi.fn();
    vi.stubGlobal("window", { open });
    await host.openExternal("https://vantorix.example/");
    expect(open).toHaveBeenCalledWith("https://vantorix.example/", "_blank", "noopener,noreferrer");
  });
});

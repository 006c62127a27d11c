import { describe, expect, it } from "vitest";

import { signal } from "../signals";
import { settle } from "../testing/async";
import { ReviewPanelModel } from "./panel";
import { HostError } from "../../host/host-error";
import { GIT_IDENTITY_MISSING, type WorkspaceReview } from "./port";
import { ManualTimers, ScriptedPort } from "./testing-port";

const record = (...paths: string[]): WorkspaceReview => ({
  is_git: true,
  branch: "main",
  files: paths.map((path) => ({ path, status: "M", added: 1, removed: 0 })),
  counted: true,
});

async function openWith(...paths: string[]) {
  const port = new ScriptedPort();
  port.changes = () => Promise.reject(new Error("no listing"));
  const ws = signal("/w");
  const panel = new ReviewPanelModel({ port, timers: new ManualTimers(), workspace: ws });
  await settle();
  port.last("review").answer.resolve(record(...paths));
  await settle();
  return { port, ws, panel, commit: panel.commit };
}

describe("commit area", () => {
  it("commits the ticked files, then clears the message and reloads the review", async () => {
    const { port, commit } = await openWith("a", "b", "c");
    commit.toggle("b");
    commit.message.value = "Fix";
    void commit.commit(false);
    expect(port.last("commit").args).toEqual(["/w", ["a", "c"], "Fix", false]);
    expect(commit.busy.value).toBe(true);
    port.last("commit").answer.resolve({
      commit: "0123456789abcdef",
      hooks_skipped: true,
      hooks: ["pre-commit"],
    });
    await settle();
    expect(commit.notice.value).toBe("已提交 0123456（未运行仓库的钩子：pre-commit）");
    expect(commit.message.value).toBe("");
    expect(commit.isChosen("b")).toBe(true);
    expect(port.of("review")).toHaveLength(2);
  });

  it.each([
    { message: "  ", files: ["a"], amend: false, error: "请填写提交说明" },
    { message: "m", files: [], amend: false, error: "请至少选择一个文件" },
  ])("refuses $error without asking the host", async ({ message, files, amend, error }) => {
    const { port, commit } = await openWith("a");
    if (files.length === 0) commit.toggle("a");
    commit.message.value = message;
    await commit.commit(amend);
    expect(commit.error.value).toBe(error);
    expect(port.of("commit")).toHaveLength(0);
  });

  it("amends the message alone when nothing is ticked", async () => {
    const { port, commit } = await openWith("a");
    commit.toggle("a");
    commit.message.value = "Reworded";
    void commit.commit(true);
    expect(port.last("commit").args).toEqual(["/w", [], "Reworded", true]);
  });

  it("asks for an identity when git has none, sets it, then makes the commit it stopped", async () => {
    const { port, commit } = await openWith("a");
    commit.message.value = "m";
    void commit.commit(true);
    port
      .last("commit")
      .answer.reject(new HostError(GIT_IDENTITY_MISSING, "无法提交：还没有设置 git 的姓名和邮箱"));
    await settle();
    expect(commit.identityAsk.value).toEqual({ amend: true });
    expect(commit.error.value).toBe("");

    void commit.saveIdentity("Ada", "ada@example.com", "global");
    expect(port.last("setIdentity").args).toEqual(["/w", "Ada", "ada@example.com", "global"]);
    port.last("setIdentity").answer.resolve(undefined);
    await settle();
    expect(commit.identityAsk.value).toBeNull();
    expect(port.of("commit")).toHaveLength(2);
    expect(port.last("commit").args).toEqual(["/w", ["a"], "m", true]);
  });

  it("shows the host's refusal and keeps the message; a new workspace starts afresh", async () => {
    const { port, ws, commit } = await openWith("a");
    commit.message.value = "m";
    void commit.commit(false);
    port.last("commit").answer.reject(new Error("无法提交：文件不在工作区内：a"));
    await settle();
    expect(commit.error.value).toBe("无法提交：文件不在工作区内：a");
    expect(commit.message.value).toBe("m");
    ws.value = "/other";
    await settle();
    expect(commit.message.value).toBe("");
    expect(commit.error.value).toBe("");
  });
});

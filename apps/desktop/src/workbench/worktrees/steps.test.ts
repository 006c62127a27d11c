import { describe, expect, it } from "vitest";

import { readSavedTabs, writeSavedTabs } from "../history/saved-tabs";
import { FakeWorktrees } from "../testing/fakes";
import { send } from "../turns/send";
import { CONNECTION, deferred, harness, settle, type Harness } from "../turns/test-kit";
import type { SandboxMode } from "../deps";
import {
  askRemoveWorktree,
  confirmRemoveWorktree,
  mergeWorktree,
  abortWorktreeMerge,
  removalWarning,
  WORKTREE_REMOVED,
  newWorktreeConversation,
} from "./steps";
import { worktreeUnavailable } from "./list";

function world(): { h: Harness; worktrees: FakeWorktrees; modes: string[] } {
  const h = harness();
  const worktrees = new FakeWorktrees();
  const modes: string[] = [];
  const deps = h.k.wb.deps as unknown as Record<string, unknown>;
  deps.isDesktop = true;
  deps.worktrees = worktrees;
  deps.host = {
    notify: async () => undefined,
    sandboxStatus: async () => null,
    setSandboxMode: async (workspace: string, mode: SandboxMode) => {
      modes.push(workspace + " " + mode);
      return null;
    },
  };
  const { state } = h.k.wb;
  state.engine.connection.value = CONNECTION;
  state.workspace.workspace.value = "/repo";
  state.workspace.worktrees.value = worktrees.listing;
  state.workspace.sandbox.value = { mode: "full-access" } as never;
  return { h, worktrees, modes };
}

// The composer's option: the first turn runs in a new worktree, and so does everything after it.
async function firstTurnInWorktree(h: Harness): Promise<string> {
  const { state } = h.k.wb;
  state.conversation.composerWorktree.value = true;
  state.conversation.composerText.value = "write a file";
  h.engine.prompt = deferred();
  const done = send(h.k);
  await settle();
  h.engine.prompt.resolve({ text: "done", tools: 0, tokens: 1 });
  await done;
  return state.conversation.openId.value!;
}

describe("worktree conversations", () => {
  it("the composer's option makes the worktree before the first turn, which runs there in the project's mode", async () => {
    const { h, worktrees, modes } = world();
    const id = await firstTurnInWorktree(h);
    const { state, derived } = h.k.wb;
    expect(worktrees.log).toContain("create /repo");
    expect(modes).toEqual(["/wt/t1 full-access"]);
    expect(h.engine.calls).toContain("createSession /wt/t1");
    expect(h.turnFiles.calls[0]).toBe("snapshot /wt/t1");
    expect(derived.activeWorkspace.value).toBe("/wt/t1");
    expect(state.conversation.conversations.value.find((c) => c.id === id)?.worktree?.branch).toBe(
      "corvane/t1",
    );
    // The option is for one conversation's start only.
    expect(state.conversation.composerWorktree.value).toBe(false);
    expect(state.workspace.workspace.value).toBe("/repo");
  });

  it("a folder that is no repository offers no worktree, and says why", async () => {
    const { h, worktrees } = world();
    const { state } = h.k.wb;
    state.workspace.worktrees.value = {
      ...worktrees.listing,
      available: false,
      reason: "这个文件夹不是 git 仓库，不能新建工作树",
    };
    expect(worktreeUnavailable(h.k.wb)).toBe("这个文件夹不是 git 仓库，不能新建工作树");
    await newWorktreeConversation(h.k);
    expect(worktrees.log).toEqual([]);
    expect(state.conversation.conversations.value).toEqual([]);
  });

  it("a tab keeps its worktree across a restart", () => {
    const worktree = { path: "/wt/a", branch: "corvane/a", base: "main", repository: "/repo" };
    const saved = writeSavedTabs({
      account: "u",
      open: "t",
      tabs: [
        {
          id: "t",
          title: "",
          workspace: "/wt/a",
          session: "s",
          model: "",
          effort: "default",
          agent: "build",
          worktree,
        },
      ],
    });
    expect(readSavedTabs(saved).tabs?.tabs[0].worktree).toEqual(worktree);
  });

  it("a merge that conflicts shows its files until it is aborted", async () => {
    const { h, worktrees } = world();
    const id = await firstTurnInWorktree(h);
    const { state } = h.k.wb;
    worktrees.mergeAnswer = { merged: false, conflicts: ["a.txt"] };
    await mergeWorktree(h.k.wb, id);
    expect(state.views.worktreeConflicts.value).toMatchObject({ base: "main", files: ["a.txt"] });
    await abortWorktreeMerge(h.k.wb);
    expect(worktrees.log).toContain("abort /wt/t1");
    expect(state.views.worktreeConflicts.value).toBeNull();
    worktrees.mergeAnswer = new Error(
      "无法合并：main 所在的工作区中这些文件有未提交的更改：a.txt。请先提交或还原它们。",
    );
    await mergeWorktree(h.k.wb, id);
    expect(state.views.errorBar.value).toContain("a.txt");
  });

  it.each([
    [0, 0, null],
    [2, 0, "工作树中有 2 个文件有未提交的更改。删除后这些内容无法找回。"],
    [1, 3, "工作树中有 1 个文件有未提交的更改，3 个提交没有合并到任何分支。删除后这些内容无法找回。"],
  ])(
    "removing with %i uncommitted files and %i unmerged commits asks %s",
    async (uncommitted, unmerged, asked) => {
      const { h, worktrees } = world();
      const id = await firstTurnInWorktree(h);
      const { state } = h.k.wb;
      worktrees.statusAnswer = { branch: "corvane/t1", base: "main", uncommitted, unmerged };
      await askRemoveWorktree(h.k.wb, id);
      const ask = state.views.worktreeRemove.value;
      expect(ask ? removalWarning(ask.uncommitted, ask.unmerged) : null).toBe(asked);
      expect(worktrees.log.includes("remove /wt/t1")).toBe(asked === null);
      if (ask) await confirmRemoveWorktree(h.k.wb);
      expect(worktrees.log).toContain("remove /wt/t1");
      expect(state.conversation.conversations.value.find((c) => c.id === id)?.worktree?.removed).toBe(true);
      // Its folder is gone: the conversation takes no more turns.
      state.conversation.composerText.value = "more";
      expect(await send(h.k)).toBe("none");
      expect(state.views.errorBar.value).toBe(WORKTREE_REMOVED);
    },
  );
});

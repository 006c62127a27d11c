// Conversations in worktrees of their own: starting one, the project's list of them, merging one
// back, removing one and forgetting those whose folders are gone.
import type { Workbench } from "../context";
import { errorText } from "../text/error-text";
import { batch } from "../signals";
import { randomId } from "../text/text";
import { newConversation, openConversation } from "../turns/conversations";
import { nowSeconds, type TurnKit } from "../turns/runtime";
import { addMessage, makeConversation, saveOpenThread } from "../turns/thread-ops";
import type { ConversationWorktree } from "../types";
import { loadWorktrees, worktreeUnavailable } from "./list";
import type { WorktreeEntry } from "./port";

export const IN_NEW_WORKTREE = "在新工作树中";
export const CREATING_WORKTREE = "正在新建工作树…";
export const WORKTREE_REMOVED = "这个对话的工作树已删除，请新建对话继续";

/** The open conversation worked in a worktree that has since been removed: it takes no more turns. */
export function worktreeRemoved(wb: Workbench): boolean {
  const { state } = wb;
  return !!state.conversation.conversations.peek().find((c) => c.id === state.conversation.openId.peek())
    ?.worktree?.removed;
}

function setWorktree(wb: Workbench, conversationId: string, worktree: ConversationWorktree): void {
  const { state } = wb;
  state.conversation.conversations.value = state.conversation.conversations.value.map((c) =>
    c.id === conversationId ? { ...c, worktree, workspace: worktree.path } : c,
  );
}

// The worktree's commands run in the project's sandbox mode: the host keeps modes per folder.
async function inheritSandbox(wb: Workbench, project: string, worktree: string): Promise<void> {
  const mode = wb.state.workspace.sandbox.peek()?.mode ?? (await wb.deps.host.sandboxStatus(project))?.mode;
  if (mode) await wb.deps.host.setSandboxMode(worktree, mode);
}

/** Gives the conversation a new worktree of the project; false (with the error shown) when it fails. */
export async function attachNewWorktree(wb: Workbench, conversationId: string): Promise<boolean> {
  const { state, deps } = wb;
  const project = state.workspace.workspace.peek();
  if (!project || state.views.worktreeBusy.peek()) return false;
  state.views.worktreeBusy.value = true;
  try {
    const made = await deps.worktrees.create(project);
    await inheritSandbox(wb, project, made.path).catch(() => undefined);
    setWorktree(wb, conversationId, made);
    void loadWorktrees(wb);
    return true;
  } catch (failure) {
    state.views.errorBar.value = errorText(failure);
    return false;
  } finally {
    state.views.worktreeBusy.value = false;
  }
}

/** "在新工作树中" of the new-conversation menu. */
export async function newWorktreeConversation(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  state.views.newMenu.value = false;
  if (worktreeUnavailable(k.wb)) return;
  newConversation(k);
  const id = state.conversation.openId.peek();
  if (id) await attachNewWorktree(k.wb, id);
}

/**
 * The composer's option, taken when its first message is sent: the conversation (made now when
 * none is open) gets its worktree before the turn. False when it could not be made.
 */
export async function worktreeBeforeFirstTurn(k: TurnKit): Promise<boolean> {
  const { state } = k.wb;
  if (!state.conversation.composerWorktree.peek()) return true;
  let id = state.conversation.openId.peek();
  const open = state.conversation.conversations.peek().find((c) => c.id === id);
  if (open?.worktree) return true;
  if (id === null || !open) {
    const created = makeConversation(nowSeconds(k));
    batch(() => {
      state.conversation.conversations.value = [created, ...state.conversation.conversations.value];
      state.conversation.openId.value = created.id;
      state.conversation.thread.value = [];
    });
    id = created.id;
  }
  const made = await attachNewWorktree(k.wb, id);
  if (made) state.conversation.composerWorktree.value = false;
  return made;
}

function notice(wb: Workbench, conversationId: string, text: string, error = false): void {
  addMessage(wb.state, conversationId, {
    id: randomId("sh-", 8),
    role: "system",
    text,
    created_at: Math.floor(wb.deps.clock.now() / 1000),
    ...(error ? { error: true } : {}),
  });
}

function worktreeOf(wb: Workbench, conversationId: string): ConversationWorktree | null {
  const worktree = wb.state.conversation.conversations.peek().find((c) => c.id === conversationId)?.worktree;
  return worktree && !worktree.removed ? worktree : null;
}

/** "合并回 <branch>". Conflicts stay in the base checkout until the user aborts. */
export async function mergeWorktree(wb: Workbench, conversationId: string): Promise<void> {
  const { state, deps } = wb;
  const worktree = worktreeOf(wb, conversationId);
  if (!worktree || state.views.worktreeBusy.peek()) return;
  state.views.worktreeBusy.value = true;
  try {
    const result = await deps.worktrees.merge(worktree.path);
    if (result.merged) {
      notice(
        wb,
        conversationId,
        result.already
          ? "没有要合并的更改：" + worktree.base + " 已包含这个工作树的全部内容"
          : "已合并回 " + worktree.base + "（" + result.commit.slice(0, 7) + "）",
      );
    } else {
      state.views.worktreeConflicts.value = {
        conversationId,
        base: worktree.base,
        files: result.conflicts,
        busy: false,
      };
    }
  } catch (failure) {
    state.views.errorBar.value = errorText(failure);
  } finally {
    state.views.worktreeBusy.value = false;
  }
}

/** "中止合并": the base checkout and the worktree as they were before the merge. */
export async function abortWorktreeMerge(wb: Workbench): Promise<void> {
  const { state, deps } = wb;
  const conflicts = state.views.worktreeConflicts.peek();
  if (!conflicts || conflicts.busy) return;
  const worktree = worktreeOf(wb, conflicts.conversationId);
  if (!worktree) return;
  state.views.worktreeConflicts.value = { ...conflicts, busy: true };
  try {
    await deps.worktrees.abortMerge(worktree.path);
    state.views.worktreeConflicts.value = null;
    notice(wb, conflicts.conversationId, "已中止合并：" + conflicts.base + " 和这个工作树都与合并前一样");
  } catch (failure) {
    state.views.worktreeConflicts.value = { ...conflicts, busy: false };
    state.views.errorBar.value = errorText(failure);
  }
}

/** The question "删除工作树" asks, or "" when nothing would be lost. */
export function removalWarning(uncommitted: number, unmerged: number): string {
  const parts: string[] = [];
  if (uncommitted > 0) parts.push(uncommitted + " 个文件有未提交的更改");
  if (unmerged > 0) parts.push(unmerged + " 个提交没有合并到任何分支");
  return parts.length ? "工作树中有 " + parts.join("，") + "。删除后这些内容无法找回。" : "";
}

async function removeNow(
  wb: Workbench,
  conversationId: string,
  worktree: ConversationWorktree,
): Promise<void> {
  await wb.deps.worktrees.remove(worktree.path);
  setWorktree(wb, conversationId, { ...worktree, removed: true });
  notice(wb, conversationId, "已删除工作树 " + worktree.branch);
  void loadWorktrees(wb);
}

/** "删除工作树": asks first when the worktree holds work found nowhere else. */
export async function askRemoveWorktree(wb: Workbench, conversationId: string): Promise<void> {
  const { state, deps } = wb;
  const worktree = worktreeOf(wb, conversationId);
  if (!worktree || state.views.worktreeBusy.peek()) return;
  state.views.worktreeBusy.value = true;
  try {
    const status = await deps.worktrees.status(worktree.path);
    if (status.uncommitted > 0 || status.unmerged > 0) {
      state.views.worktreeRemove.value = {
        conversationId,
        branch: worktree.branch,
        uncommitted: status.uncommitted,
        unmerged: status.unmerged,
        busy: false,
        error: null,
      };
    } else {
      await removeNow(wb, conversationId, worktree);
    }
  } catch (failure) {
    state.views.errorBar.value = errorText(failure);
  } finally {
    state.views.worktreeBusy.value = false;
  }
}

export async function confirmRemoveWorktree(wb: Workbench): Promise<void> {
  const { state } = wb;
  const ask = state.views.worktreeRemove.peek();
  if (!ask || ask.busy) return;
  const worktree = worktreeOf(wb, ask.conversationId);
  if (!worktree) return void (state.views.worktreeRemove.value = null);
  state.views.worktreeRemove.value = { ...ask, busy: true, error: null };
  try {
    await removeNow(wb, ask.conversationId, worktree);
    state.views.worktreeRemove.value = null;
  } catch (failure) {
    state.views.worktreeRemove.value = { ...ask, busy: false, error: errorText(failure) };
  }
}

export function openWorktreeFolder(wb: Workbench, conversationId: string): void {
  const worktree = worktreeOf(wb, conversationId);
  if (worktree) void wb.deps.worktrees.openFolder(worktree.path).catch(() => undefined);
}

/** "清理": forgets the project's worktrees whose folders were removed outside the app. */
export async function pruneWorktrees(wb: Workbench): Promise<void> {
  const project = wb.state.workspace.workspace.peek();
  if (!project) return;
  try {
    await wb.deps.worktrees.prune(project);
  } catch (failure) {
    wb.state.views.errorBar.value = errorText(failure);
  }
  await loadWorktrees(wb);
}

/** A worktree of the project menu: its conversation's tab, or a new conversation in it. */
export function openWorktree(k: TurnKit, entry: WorktreeEntry): void {
  const { state } = k.wb;
  batch(() => {
    state.views.projectMenu.value = false;
    state.views.projectDirList.value = false;
  });
  const tab = state.conversation.conversations
    .peek()
    .find((c) => c.worktree?.path === entry.path && !c.worktree.removed);
  if (tab) return openConversation(k, tab.id);
  const repository = state.workspace.worktrees.peek()?.repository ?? state.workspace.workspace.peek();
  batch(() => {
    saveOpenThread(state);
    const created = {
      ...makeConversation(nowSeconds(k)),
      worktree: { path: entry.path, branch: entry.branch, base: entry.base, repository },
      workspace: entry.path,
    };
    state.conversation.conversations.value = [created, ...state.conversation.conversations.value];
    state.conversation.openId.value = created.id;
    state.conversation.thread.value = [];
    state.views.home.value = false;
  });
}

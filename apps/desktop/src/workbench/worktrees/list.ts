// The project's worktrees as the host lists them, read whenever the project changes.
import type { Workbench } from "../context";
import { effect, untracked } from "../signals";

/** Reads the project's worktrees again; an answer for a project left since is dropped. */
export async function loadWorktrees(wb: Workbench): Promise<void> {
  const { state, deps } = wb;
  const project = state.workspace.workspace.peek();
  if (!project || !deps.isDesktop) {
    state.workspace.worktrees.value = null;
    return;
  }
  try {
    const listing = await deps.worktrees.list(project);
    if (state.workspace.workspace.peek() === project) state.workspace.worktrees.value = listing;
  } catch {
    if (state.workspace.workspace.peek() === project) state.workspace.worktrees.value = null;
  }
}

/** Whenever the project changes, its worktrees are read. */
export function installWorktreeList(wb: Workbench): () => void {
  return effect(() => {
    void wb.state.workspace.workspace.value;
    // Opening the project menu reads them again: one may have been removed outside the app.
    void wb.state.views.projectMenu.value;
    if (wb.state.account.signIn.value !== "ready") return;
    untracked(() => void loadWorktrees(wb));
  });
}

/** Why no worktree can be made here, or "" when one can. */
export function worktreeUnavailable(wb: Workbench): string {
  const listing = wb.state.workspace.worktrees.value;
  if (!wb.state.workspace.workspace.value) return "先选择一个项目目录";
  if (!listing) return "正在读取项目的 git 状态…";
  return listing.available ? "" : listing.reason;
}

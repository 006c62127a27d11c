import { ChevronDown, FolderOpen, GitBranch, GitMerge, Trash2 } from "lucide-preact";

import { askRemoveWorktree, mergeWorktree, openWorktreeFolder } from "../../workbench/worktrees/steps";
import { useApp } from "../app-context";

// The open conversation's worktree: its branch, and what can be done with it.
export function WorktreeChip() {
  const { wb } = useApp();
  const { s } = wb;
  const id = s.conversation.openId.value;
  const worktree = s.conversation.conversations.value.find((c) => c.id === id)?.worktree;
  if (!id || !worktree) return null;
  const menu = s.views.worktreeMenu;
  if (worktree.removed) {
    return (
      <span class="worktree-chip is-removed" title={worktree.path} data-testid="worktree-chip">
        <GitBranch size={13} />
        <span class="worktree-branch">{worktree.branch}</span>
        <span class="faint">（已删除）</span>
      </span>
    );
  }
  const busy = s.views.worktreeBusy.value;
  return (
    <div class="chip-wrap worktree-wrap">
      <button
        type="button"
        class={"worktree-chip" + (menu.value ? " is-active" : "")}
        title={"工作树：" + worktree.path}
        aria-haspopup="menu"
        aria-expanded={menu.value}
        data-testid="worktree-chip"
        onClick={() => (menu.value = !menu.value)}
      >
        <GitBranch size={13} />
        <span class="worktree-branch">{worktree.branch}</span>
        <ChevronDown size={12} />
      </button>
      {menu.value ? (
        <>
          <div class="menu-backdrop" onClick={() => (menu.value = false)} />
          <div class="popup-menu worktree-menu" data-testid="worktree-menu">
            <div class="menu-heading">
              从 {worktree.base || "HEAD"} 新建 · <span class="mono">{worktree.path}</span>
            </div>
            <button
              type="button"
              class="menu-row"
              disabled={busy || !worktree.base}
              title={worktree.base ? undefined : "这个工作树不是从分支新建的，无法合并"}
              data-testid="worktree-merge"
              onClick={() => void mergeWorktree(wb, id)}
            >
              <GitMerge size={14} />
              <span class="menu-text">合并回 {worktree.base || "分支"}</span>
            </button>
            <button type="button" class="menu-row" onClick={() => openWorktreeFolder(wb, id)}>
              <FolderOpen size={14} />
              <span class="menu-text">在文件管理器中打开</span>
            </button>
            <button
              type="button"
              class="menu-row is-danger"
              disabled={busy}
              data-testid="worktree-remove"
              onClick={() => void askRemoveWorktree(wb, id)}
            >
              <Trash2 size={14} />
              <span class="menu-text">删除工作树</span>
            </button>
          </div>
        </>
      ) : null}
    </div>
  );
}

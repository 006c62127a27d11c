// The header's branch chip: the branch with its ahead/behind counts; its menu makes and switches
// branches, pushes, and opens the forge's page for a pull request. In a worktree conversation the
// same menu holds the worktree's own actions, so the header names the branch once.
import { Check, FolderOpen, GitBranch, GitMerge, GitPullRequest, Trash2, Upload } from "lucide-preact";
import { useEffect } from "preact/hooks";

import type { ConversationWorktree } from "../../workbench/types";
import { aheadBehind } from "../../workbench/git/branch-menu";
import { branchOf } from "../../workbench/git/open";
import { askRemoveWorktree, mergeWorktree, openWorktreeFolder } from "../../workbench/worktrees/steps";
import { useApp } from "../app-context";

function useOpenWorktree(): ConversationWorktree | undefined {
  const { state } = useApp().wb;
  const id = state.conversation.openId.value;
  return state.conversation.conversations.value.find((c) => c.id === id)?.worktree;
}

export function BranchChip() {
  const { wb } = useApp();
  const model = branchOf(wb);
  useEffect(() => model.start(wb.deps.timers), [model, wb]);
  const worktree = useOpenWorktree();
  const status = model.status.value;
  if (worktree?.removed) {
    return (
      <span class="branch-chip is-removed" title={worktree.path} data-testid="branch-chip">
        <GitBranch size={13} />
        <span class="branch-name mono">{worktree.branch}</span>
        <span class="faint">（已删除）</span>
      </span>
    );
  }
  // A worktree's branch shows before its status is read, and when its folder is gone.
  if (!status && !worktree) return null;
  const counts = status ? aheadBehind(status) : "";
  const name = status ? status.branch || "分离的 HEAD" : (worktree?.branch ?? "");
  const open = model.menuOpen.value;
  const title = worktree
    ? "工作树：" + worktree.path
    : status?.upstream
      ? `${name}（上游 ${status.upstream}）`
      : name;
  return (
    <div class="branch-switch">
      <button
        type="button"
        class={"branch-chip" + (open ? " is-active" : "")}
        title={title}
        aria-expanded={open}
        data-testid="branch-chip"
        onClick={() => model.toggleMenu()}
      >
        <GitBranch size={13} />
        <span class="branch-name mono">{name}</span>
        {counts && (
          <span class="branch-counts mono" data-testid="branch-counts">
            {counts}
          </span>
        )}
      </button>
      {open && <BranchMenu />}
    </div>
  );
}

function BranchMenu() {
  const { wb } = useApp();
  const model = branchOf(wb);
  const status = model.status.value;
  const task = model.task.value;
  const compare = model.compare.value;
  const worktree = useOpenWorktree();
  // On the window: a pressed button turns disabled while it works and drops the focus.
  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") model.closeMenu();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [model]);
  if (!status) {
    return worktree ? (
      <>
        <div class="menu-scrim" onClick={() => model.closeMenu()} />
        <div class="menu branch-menu" data-testid="branch-menu">
          <div class="menu-head">
            <strong class="mono">{worktree.branch}</strong>
          </div>
          <WorktreeActions worktree={worktree} />
        </div>
      </>
    ) : null;
  }
  return (
    <>
      <div class="menu-scrim" onClick={() => model.closeMenu()} />
      <div class="menu branch-menu" data-testid="branch-menu">
        <div class="menu-head">
          <strong class="mono">{status.branch || "分离的 HEAD"}</strong>
          <span class="faint">
            {status.upstream
              ? `上游 ${status.upstream}` + (aheadBehind(status) ? ` · ${aheadBehind(status)}` : " · 已同步")
              : status.remote
                ? `尚未推送到 ${status.remote}`
                : "没有远程仓库"}
          </span>
        </div>
        <div class="branch-actions">
          <button
            type="button"
            class="primary-button small"
            data-testid="branch-push"
            disabled={task !== ""}
            onClick={() => void model.push()}
          >
            <Upload size={12} />
            {task === "push" ? "正在推送…" : "推送"}
          </button>
          {compare && (
            <button
              type="button"
              class="ghost-button small"
              data-testid="branch-pull-request"
              onClick={() => model.openCompare()}
            >
              <GitPullRequest size={12} />
              创建拉取请求
            </button>
          )}
        </div>
        {model.error.value && (
          <p class="branch-error" role="alert" data-testid="branch-error">
            {model.error.value}
          </p>
        )}
        {model.notice.value && (
          <p class="branch-notice faint" role="status" data-testid="branch-notice">
            {model.notice.value}
          </p>
        )}
        {worktree && <WorktreeActions worktree={worktree} />}
        <div class="menu-heading">分支</div>
        <div class="branch-list">
          {status.branches.map((b) => (
            <button
              key={b}
              type="button"
              class="menu-row"
              disabled={task !== ""}
              data-branch={b}
              onClick={() => void model.switchTo(b)}
            >
              <GitBranch size={14} />
              <span class="menu-label mono">{b}</span>
              {b === status.branch ? <Check size={14} /> : <span class="menu-mark" />}
            </button>
          ))}
        </div>
        <form
          class="branch-create"
          onSubmit={(e) => {
            e.preventDefault();
            void model.create();
          }}
        >
          <input
            class="branch-create-field"
            placeholder="新分支名称"
            aria-label="新分支名称"
            data-testid="branch-new-name"
            value={model.newName.value}
            onInput={(e) => (model.newName.value = e.currentTarget.value)}
          />
          <button type="submit" class="ghost-button small" data-testid="branch-create" disabled={task !== ""}>
            新建分支
          </button>
        </form>
      </div>
    </>
  );
}

function WorktreeActions({ worktree }: { worktree: ConversationWorktree }) {
  const { wb } = useApp();
  const model = branchOf(wb);
  const id = wb.state.conversation.openId.value;
  const busy = wb.state.views.worktreeBusy.value;
  if (!id) return null;
  const run = (step: () => unknown) => {
    model.closeMenu();
    void step();
  };
  return (
    <div class="worktree-actions" data-testid="worktree-menu">
      <div class="menu-heading">
        工作树 · 从 {worktree.base || "HEAD"} 新建 · <span class="mono worktree-path">{worktree.path}</span>
      </div>
      <button
        type="button"
        class="menu-row"
        disabled={busy || !worktree.base}
        title={worktree.base ? undefined : "这个工作树不是从分支新建的，无法合并"}
        data-testid="worktree-merge"
        onClick={() => run(() => mergeWorktree(wb, id))}
      >
        <GitMerge size={14} />
        <span class="menu-label">合并回 {worktree.base || "分支"}</span>
      </button>
      <button type="button" class="menu-row" onClick={() => run(() => openWorktreeFolder(wb, id))}>
        <FolderOpen size={14} />
        <span class="menu-label">在文件管理器中打开</span>
      </button>
      <button
        type="button"
        class="menu-row is-danger"
        disabled={busy}
        data-testid="worktree-remove"
        onClick={() => run(() => askRemoveWorktree(wb, id))}
      >
        <Trash2 size={14} />
        <span class="menu-label">删除工作树</span>
      </button>
    </div>
  );
}

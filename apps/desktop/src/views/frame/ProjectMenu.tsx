import { Check, ChevronRight, Folder, FolderOpen, GitBranch, Pencil } from "lucide-preact";

import { folderName } from "../../workbench/text/text";
import {
  closeProjectMenu,
  openProjectDialog,
  pickWorkspace,
  selectWorkspace,
  takeDefaultWorkspace,
} from "../../workbench/workspace/workspace";
import { pruneWorktrees } from "../../workbench/worktrees/steps";
import { useApp } from "../app-context";

export function ProjectMenu() {
  const { wb, worktrees } = useApp();
  const { state, derived } = wb;
  const listed = state.workspace.worktrees.value?.worktrees ?? [];
  const workspace = state.workspace.workspace.value;
  const fallback = state.workspace.defaultWorkspace.value;
  const listOpen = state.views.projectDirList.value;
  return (
    <>
      <div class="menu-scrim" onClick={() => closeProjectMenu(wb)} />
      {/* A popover of plain buttons in tab order rather than an arrow-key menu. */}
      <div class="menu project-menu" data-testid="project-menu">
        <div class="menu-head">
          <strong>{derived.projectName.value}</strong>
          <span class="mono faint">{workspace || "未选择项目目录"}</span>
        </div>
        <button type="button" class="menu-row" onClick={() => void takeDefaultWorkspace(wb)}>
          <Folder size={15} />
          <span class="menu-label">默认项目</span>
          <span class="menu-hint">{fallback ? folderName(fallback) : "桌面端可用"}</span>
          {fallback && workspace === fallback ? <Check size={14} /> : <span class="menu-mark" />}
        </button>
        <button
          type="button"
          class="menu-row"
          aria-expanded={listOpen}
          onClick={() => (state.views.projectDirList.value = !listOpen)}
        >
          <FolderOpen size={15} />
          <span class="menu-label">项目目录</span>
          <span class="menu-hint">{workspace ? folderName(workspace) : "选择目录"}</span>
          <ChevronRight size={14} class={"chevron" + (listOpen ? " is-open" : "")} />
        </button>
        {listOpen && (
          <div class="dir-list" data-testid="project-dir-list">
            {state.workspace.projects.value.map((p) => (
              <button
                key={p.path}
                type="button"
                class="menu-row"
                title={p.path}
                onClick={() => selectWorkspace(wb, p.path)}
              >
                <Folder size={14} />
                <span class="menu-label">{p.name || folderName(p.path)}</span>
                {p.path === workspace ? <Check size={14} /> : <span class="menu-mark" />}
              </button>
            ))}
            <button type="button" class="menu-row" onClick={() => void pickWorkspace(wb)}>
              <span class="menu-label dim">选择其他目录…</span>
            </button>
          </div>
        )}
        {listed.length > 0 && (
          <div class="worktree-list" role="group" aria-label="工作树" data-testid="project-worktrees">
            <div class="menu-subhead">工作树</div>
            {listed.map((w) =>
              w.missing ? (
                <div key={w.path} class="menu-row is-missing" title={w.path} data-testid="worktree-missing">
                  <GitBranch size={14} />
                  <span class="menu-label">{w.branch}</span>
                  <span class="menu-hint">文件夹已不存在</span>
                  <button
                    type="button"
                    class="ghost-button small"
                    title="git worktree prune：忘掉文件夹已不存在的工作树，分支保留"
                    onClick={() => void pruneWorktrees(wb)}
                  >
                    清理
                  </button>
                </div>
              ) : (
                <button
                  key={w.path}
                  type="button"
                  class="menu-row"
                  title={w.path}
                  onClick={() => worktrees.open(w)}
                >
                  <GitBranch size={14} />
                  <span class="menu-label">{w.branch}</span>
                  <span class="menu-hint">{w.base ? "来自 " + w.base : ""}</span>
                </button>
              ),
            )}
          </div>
        )}
        <div class="menu-separator" />
        <button
          type="button"
          class="menu-row"
          disabled={!workspace && !fallback}
          onClick={() => openProjectDialog(wb)}
        >
          <Pencil size={15} />
          <span class="menu-label">编辑项目</span>
          <span class="menu-hint">名称与目录</span>
        </button>
      </div>
    </>
  );
}

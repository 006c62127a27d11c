import { Check, ChevronRight, Folder, FolderOpen, Pencil } from "lucide-preact";

import { folderName } from "../../workbench/text";
import {
  closeProjectMenu,
  openProjectDialog,
  pickWorkspace,
  selectWorkspace,
  takeDefaultWorkspace,
} from "../../workbench/workspace";
import { useApp } from "../app-context";

export function ProjectMenu() {
  const { wb } = useApp();
  const { s, d } = wb;
  const workspace = s.workspace.workspace.value;
  const fallback = s.workspace.defaultWorkspace.value;
  const listOpen = s.views.projectDirList.value;
  return (
    <>
      <div class="menu-scrim" onClick={() => closeProjectMenu(wb)} />
      {/* A popover of plain buttons in tab order rather than an arrow-key menu. */}
      <div class="menu project-menu" data-testid="project-menu">
        <div class="menu-head">
          <strong>{d.projectName.value}</strong>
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
          onClick={() => (s.views.projectDirList.value = !listOpen)}
        >
          <FolderOpen size={15} />
          <span class="menu-label">项目目录</span>
          <span class="menu-hint">{workspace ? folderName(workspace) : "选择目录"}</span>
          <ChevronRight size={14} class={"chevron" + (listOpen ? " is-open" : "")} />
        </button>
        {listOpen && (
          <div class="dir-list" data-testid="project-dir-list">
            {s.workspace.projects.value.map((p) => (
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

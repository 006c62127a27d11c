// The workspace, the default workspace the host proposes, and the remembered project folders.
import type { Workbench } from "../context";
import { SettingKey, writeProjects } from "../settings/settings";
import { batch, effect, untracked } from "../signals";
import type { ProjectEntry } from "../types";

export const MAX_AUTO_PROJECTS = 10;
export const PICK_WORKSPACE_TITLE = "选择 Corvane 工作区";

export function selectWorkspace(wb: Workbench, path: string): void {
  const { state, deps } = wb;
  deps.settings.write(SettingKey.workspace, path);
  batch(() => {
    state.workspace.workspace.value = path;
    state.conversation.engineSessions.value = {};
    state.views.home.value = false;
    state.views.errorBar.value = null;
    state.views.projectMenu.value = false;
    state.views.projectDirList.value = false;
  });
}

export async function pickWorkspace(wb: Workbench): Promise<void> {
  const { state, deps } = wb;
  let path: string | null = null;
  try {
    path = deps.isDesktop ? await deps.host.pickFolder(PICK_WORKSPACE_TITLE) : null;
  } finally {
    state.views.projectMenu.value = false;
    state.views.projectDirList.value = false;
  }
  if (path) selectWorkspace(wb, path);
}

/** The projects rule: a new workspace goes to the head of the list, which is cut to 10. */
export function withWorkspaceProject(projects: ProjectEntry[], workspace: string): ProjectEntry[] | null {
  if (!workspace || projects.some((p) => p.path === workspace)) return null;
  return [{ path: workspace, name: "" }, ...projects].slice(0, MAX_AUTO_PROJECTS);
}

export function installProjectsRule(wb: Workbench): () => void {
  const { state, deps } = wb;
  return effect(() => {
    const next = withWorkspaceProject(state.workspace.projects.value, state.workspace.workspace.value);
    if (!next) return;
    state.workspace.projects.value = next;
    writeProjects(deps.settings, next);
  });
}

/**
 * Asks the host for the default workspace at once; whenever signed in with no workspace chosen,
 * asks again and selects it. Late answers after the inputs changed are dropped.
 */
export function installDefaultWorkspaceRule(wb: Workbench): () => void {
  const { state, deps } = wb;
  let generation = 0;
  let gone = false;
  void deps.host.defaultWorkspace().then((path) => {
    if (!gone) state.workspace.defaultWorkspace.value = path;
  });
  const stop = effect(() => {
    const due = state.account.signIn.value === "ready" && state.workspace.workspace.value === "";
    const mine = ++generation;
    if (!due) return;
    untracked(() => {
      void deps.host.defaultWorkspace().then((path) => {
        if (mine !== generation || gone) return;
        state.workspace.defaultWorkspace.value = path;
        if (path) selectWorkspace(wb, path);
      });
    });
  });
  return () => {
    gone = true;
    stop();
  };
}

/** "默认项目" row of the project menu. */
export async function takeDefaultWorkspace(wb: Workbench): Promise<void> {
  const { state, deps } = wb;
  let path = state.workspace.defaultWorkspace.peek();
  if (!path) {
    path = await deps.host.defaultWorkspace();
    state.workspace.defaultWorkspace.value = path;
  }
  if (path) selectWorkspace(wb, path);
}

export function toggleProjectMenu(wb: Workbench): void {
  const v = wb.state.views;
  batch(() => {
    v.projectMenu.value = !v.projectMenu.peek();
    v.projectDirList.value = false;
  });
}

export function closeProjectMenu(wb: Workbench): void {
  batch(() => {
    wb.state.views.projectMenu.value = false;
    wb.state.views.projectDirList.value = false;
  });
}

/** Opens "编辑项目"; without a workspace the default one is used for this run only. */
export function openProjectDialog(wb: Workbench): void {
  const { state } = wb;
  batch(() => {
    if (!state.workspace.workspace.peek() && state.workspace.defaultWorkspace.peek()) {
      state.workspace.workspace.value = state.workspace.defaultWorkspace.peek() as string;
    }
    const path = state.workspace.workspace.peek();
    state.views.projectDialogName.value =
      state.workspace.projects.peek().find((p) => p.path === path)?.name ?? "";
    state.views.projectMenu.value = false;
    state.views.projectDirList.value = false;
    state.views.projectDialog.value = true;
  });
}

export function saveProject(wb: Workbench, name: string): void {
  const { state, deps } = wb;
  const path = state.workspace.workspace.peek();
  const trimmed = name.trim();
  const projects = state.workspace.projects.peek();
  const next = projects.some((p) => p.path === path)
    ? projects.map((p) => (p.path === path ? { ...p, name: trimmed } : p))
    : [{ path, name: trimmed }, ...projects];
  writeProjects(deps.settings, next);
  batch(() => {
    state.workspace.projects.value = next;
    state.views.projectDialog.value = false;
  });
}

/** "移除项目": the stored workspace key is left alone; the default-workspace rule takes over. */
export function removeProject(wb: Workbench): void {
  const { state, deps } = wb;
  const path = state.workspace.workspace.peek();
  if (!path) return;
  const next = state.workspace.projects.peek().filter((p) => p.path !== path);
  writeProjects(deps.settings, next);
  batch(() => {
    state.workspace.projects.value = next;
    state.views.projectDialog.value = false;
    state.workspace.workspace.value = "";
    state.conversation.engineSessions.value = {};
  });
}

export function revealWorkspace(wb: Workbench): void {
  const path = wb.state.workspace.workspace.peek();
  if (path) void wb.deps.host.revealPath(path).catch(() => {});
}

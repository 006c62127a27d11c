// The sandbox the agent's commands run in: the current workspace's mode, as the host keeps it, and
// the user's choice of another. The host records each workspace it is asked about, so a command
// in it runs in that workspace's mode rather than read-only.
import type { Workbench } from "../context";
import type { SandboxMode, SandboxStatus } from "../deps";
import { errorText } from "../text/error-text";
import { effect, untracked } from "../signals";

export const SANDBOX_MODES: readonly SandboxMode[] = ["workspace-write", "read-only", "full-access"];

export const SANDBOX_MODE_LABELS: Record<SandboxMode, string> = {
  "workspace-write": "工作区可写",
  "read-only": "只读",
  "full-access": "完全访问",
};

export const SANDBOX_MODE_NOTES: Record<SandboxMode, string> = {
  "workspace-write": "命令只能写入工作区、临时文件夹和常用工具缓存",
  "read-only": "命令只能读取，只能写入临时文件夹",
  "full-access": "命令可以写入整个主目录",
};

export const SANDBOX_HEADING = "命令沙箱";
/** Always true, whatever the mode: said under the mode list. */
export const SANDBOX_GUARANTEE = "内核密码、应用数据、钥匙串和内核配置始终不对 Agent 的命令开放。";

/** "沙箱不可用：<reason>" when the sandbox cannot run here; null when it runs (or is not known yet). */
export function sandboxUnavailableText(status: SandboxStatus | null): string | null {
  if (!status || status.available) return null;
  return "沙箱不可用：" + (status.reason || "未知原因");
}

/** A command row's sandbox: the workspace's mode, or why there is none. */
export function sandboxNote(status: SandboxStatus): string {
  return status.available
    ? "沙箱：" + SANDBOX_MODE_LABELS[status.mode]
    : (sandboxUnavailableText(status) ?? "");
}

/** The command mode's hint: its commands go through the engine, and so through the sandbox. */
export function commandModeHint(status: SandboxStatus | null): string {
  if (status && !status.available) return "经内核运行（" + sandboxUnavailableText(status) + "）";
  return "经内核在沙箱中运行" + (status ? "（" + SANDBOX_MODE_LABELS[status.mode] + "）" : "");
}

/** Asks the host for each workspace the user works in; an answer for a workspace left since is dropped. */
export function installSandboxRule(wb: Workbench): () => void {
  const { state, deps } = wb;
  let generation = 0;
  const stop = effect(() => {
    const workspace = state.workspace.workspace.value;
    const signedIn = state.account.signIn.value === "ready";
    const mine = ++generation;
    untracked(() => {
      state.workspace.sandbox.value = null;
      if (!workspace || !signedIn) return;
      deps.host.sandboxStatus(workspace).then(
        (status) => {
          if (mine === generation) state.workspace.sandbox.value = status;
        },
        () => undefined,
      );
    });
  });
  return () => {
    generation = -1;
    stop();
  };
}

export async function chooseSandboxMode(wb: Workbench, mode: SandboxMode): Promise<void> {
  const { state, deps } = wb;
  const workspace = state.workspace.workspace.peek();
  state.views.sandboxMenu.value = false;
  if (!workspace) return;
  try {
    const status = await deps.host.setSandboxMode(workspace, mode);
    if (state.workspace.workspace.peek() === workspace) state.workspace.sandbox.value = status;
    // The project's worktrees run in its mode.
    for (const worktree of state.workspace.worktrees.peek()?.worktrees ?? []) {
      if (!worktree.missing) await deps.host.setSandboxMode(worktree.path, mode).catch(() => undefined);
    }
  } catch (failure) {
    state.views.errorBar.value = errorText(failure);
  }
}

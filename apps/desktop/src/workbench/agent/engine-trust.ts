// A workspace's own engine configuration (plugins, MCP servers, rules, agents, commands) acts only
// once the user trusts it. The host reads what the folder holds and keeps the choice with a digest
// of those files; a folder whose files changed since is asked about again.
import type { Workbench } from "../context";
import type { EngineConfigStatus } from "../deps";
import { restartEngine } from "./engine-rule";
import { errorText } from "../text/error-text";
import { effect, signal, untracked } from "../signals";

export const ENGINE_TRUST_TITLE = "此工作区带有 OpenCode 配置";
export const ENGINE_TRUST_NOTE =
  "这些文件可以在内核中运行代码、启动程序或放宽权限规则。信任后它们只对此工作区生效；不启用时内核不会加载其中任何一项。文件改动后会再次询问。";
export const ENGINE_CONFIG_OFF = "此工作区的 OpenCode 配置未启用";
export const ENGINE_CONFIG_ON = "此工作区的 OpenCode 配置已启用";
export const ENGINE_CONFIG_HEADING = "工作区的 OpenCode 配置";

export type { EngineTrustAsk } from "../state";

export interface EngineConfigSection {
  heading: string;
  items: string[];
  /** Commands and paths, shown in the monospace face. */
  mono: boolean;
}

/** A file in the workspace by its path there; one above it as it stands. */
function shownPath(file: string, workspace: string): string {
  const folder = workspace.endsWith("/") ? workspace : workspace + "/";
  return file.startsWith(folder) ? file.slice(folder.length) : file;
}

/** What the dialog lists, section by section; empty sections are left out. */
export function engineConfigSections(status: EngineConfigStatus): EngineConfigSection[] {
  const sections: EngineConfigSection[] = [
    { heading: "插件", items: status.plugins, mono: true },
    { heading: "MCP 服务器", items: status.mcp.map((m) => m.name + "：" + m.command), mono: true },
    { heading: "权限规则", items: status.permissions, mono: true },
    { heading: "智能体", items: status.agents, mono: false },
    { heading: "命令", items: status.commands, mono: false },
    { heading: "其他设置", items: status.otherSettings, mono: true },
    { heading: "无法解析的文件", items: status.unreadable, mono: true },
    { heading: "文件", items: status.files.map((file) => shownPath(file, status.workspace)), mono: true },
  ];
  return sections.filter((section) => section.items.length > 0);
}

/** The engine dot's line for the workspace's configuration; null when it holds none. */
export function engineConfigText(status: EngineConfigStatus | null): string | null {
  if (!status?.holds) return null;
  return status.trusted ? ENGINE_CONFIG_ON : ENGINE_CONFIG_OFF;
}

/**
 * Reads each workspace the user works in, and again with each new engine (which loads what is
 * trusted then); one holding configuration not yet decided on asks.
 */
export function installEngineTrustRule(wb: Workbench): () => void {
  const { state, deps } = wb;
  let generation = 0;
  let shown = "";
  let asked = "";
  const stop = effect(() => {
    const workspace = state.workspace.workspace.value;
    const signedIn = state.account.signIn.value === "ready";
    void state.engine.connection.value;
    const mine = ++generation;
    untracked(() => {
      // Another workspace's answer is never shown for this one.
      if (workspace !== shown) {
        state.workspace.engineConfig.value = null;
        state.views.engineTrust.value = null;
        shown = workspace;
        asked = "";
      }
      if (!workspace || !signedIn) return;
      deps.host.engineConfigStatus(workspace).then(
        (status) => {
          if (mine !== generation || !status) return;
          state.workspace.engineConfig.value = status;
          // Asked once per visit and set of files: closed without a choice, it waits for the next visit.
          if (status.holds && !status.decided && status.digest !== asked) {
            asked = status.digest;
            state.views.engineTrust.value = { status, busy: false, error: null };
          }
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

/**
 * Keeps the user's choice. Trusted, the engine starts again so that the workspace's configuration
 * loads; files changed since the dialog read them are shown again instead.
 */
export async function decideEngineTrust(wb: Workbench, trusted: boolean): Promise<void> {
  const { state, deps } = wb;
  const ask = state.views.engineTrust.peek();
  if (!ask || ask.busy) return;
  const workspace = state.workspace.workspace.peek();
  const wasTrusted = state.workspace.engineConfig.peek()?.trusted === true;
  state.views.engineTrust.value = { ...ask, busy: true, error: null };
  try {
    const status = await deps.host.trustEngineConfig(ask.status.workspace, ask.status.digest, trusted);
    if (state.workspace.workspace.peek() !== workspace) return;
    state.views.engineTrust.value = null;
    if (status) state.workspace.engineConfig.value = status;
  } catch (failure) {
    const fresh = await deps.host.engineConfigStatus(ask.status.workspace).catch(() => null);
    if (state.workspace.workspace.peek() !== workspace) return;
    state.views.engineTrust.value = { status: fresh ?? ask.status, busy: false, error: errorText(failure) };
    return;
  }
  // A new engine loads the files now trusted, and no longer those trusted before.
  if (trusted || wasTrusted) await restartEngine(wb, () => {}, signal(""));
}

/** The settings dialog's way back to the choice for the current workspace. */
export function reviewEngineTrust(wb: Workbench): void {
  const status = wb.state.workspace.engineConfig.peek();
  if (!status?.holds) return;
  wb.state.views.gatewaySettings.value = false;
  wb.state.views.engineTrust.value = { status, busy: false, error: null };
}

/** Closed without a choice: nothing loads, and the next visit asks again. */
export function dismissEngineTrust(wb: Workbench): void {
  if (!wb.state.views.engineTrust.peek()?.busy) wb.state.views.engineTrust.value = null;
}

// The panel's actions on the workbench: loading the lists and adding, removing and reconnecting.
// Each action completes or fails with the message the panel shows.
import type { Workbench } from "../context";
import { restartEngine } from "../agent/engine-rule";
import { errorText } from "../text/error-text";
import { effect, untracked } from "../signals";
import { buildLists, type EngineReports } from "./lists";
import { readOwnConfig, withPlugin, withoutPlugin, type OwnConfig } from "./own-config";
import type { ExtensionPorts } from "./ports";
import { buildSkillFile } from "./skill-file";

export const NEEDS_ENGINE = "请先启动内核并选择工作区";
export const NEEDS_DESKTOP = "安装技能需要桌面端";

export interface ExtensionSteps {
  reload(): Promise<void>;
  addMcp(name: string, address: string): Promise<void>;
  addPlugin(ref: string): Promise<void>;
  /** Answers the installed SKILL.md path. */
  installSkill(name: string, text: string, replace?: boolean): Promise<string>;
  removeMcp(name: string): Promise<void>;
  removePlugin(ref: string): Promise<void>;
  retryMcp(name: string): Promise<void>;
  restart(): Promise<void>;
  /** Reloads whenever the panel opens, or the workspace or engine changes while it is open. */
  install(): () => void;
}

export function createExtensionSteps(wb: Workbench, ports: ExtensionPorts): ExtensionSteps {
  const { state, deps } = wb;
  const lists = state.panels.extensions;
  let generation = 0;

  const engineAndWorkspace = async () => {
    const connection = state.engine.connection.peek();
    const directory = state.workspace.workspace.peek();
    if (!connection || !directory) throw new Error(NEEDS_ENGINE);
    await ports.whenServing(connection);
    return { connection, directory };
  };

  // Without a host there is no file; a file that cannot be read lists nothing of its own.
  const ownConfig = async (): Promise<OwnConfig> =>
    readOwnConfig(deps.isDesktop ? await ports.readConfigFile().catch(() => ({})) : {});

  const reload = async () => {
    const run = ++generation;
    const current = () => run === generation;
    const connection = state.engine.connection.peek();
    const directory = state.workspace.workspace.peek();
    if (!connection || !directory) {
      // The engine is not asked; the app's own entries stay listed so that a broken one can be removed.
      const own = await ownConfig();
      if (current()) lists.value = buildLists(null, own);
      return;
    }
    state.panels.extensionsLoading.value = true;
    state.panels.extensionsError.value = "";
    try {
      await ports.whenServing(connection);
      const [mcp, skills, config, own] = await Promise.all([
        ports.getMcpStatus(connection, directory),
        ports.listSkills(connection, directory),
        ports.getEngineConfig(connection, directory),
        ownConfig(),
      ]);
      const reports: EngineReports = { mcp, skills, config };
      if (current()) lists.value = buildLists(reports, own);
    } catch (failure) {
      if (current()) state.panels.extensionsError.value = errorText(failure);
    } finally {
      if (current()) state.panels.extensionsLoading.value = false;
    }
  };

  const writePlugins = async (change: (own: OwnConfig) => unknown[]) => {
    const own = readOwnConfig(await ports.readConfigFile());
    await ports.writePlugins(change(own));
  };

  return {
    reload,
    async addMcp(name, address) {
      const { connection, directory } = await engineAndWorkspace();
      await ports.addMcpServer(connection, directory, name.trim(), { type: "remote", url: address.trim() });
      await reload();
    },
    async addPlugin(ref) {
      await engineAndWorkspace();
      await writePlugins((own) => withPlugin(own, ref.trim()));
      await reload();
    },
    async installSkill(name, text, replace = false) {
      if (!deps.isDesktop) throw new Error(NEEDS_DESKTOP);
      const path = await ports.installSkill(name.trim(), buildSkillFile(name, text), replace);
      await reload();
      return path;
    },
    async removeMcp(name) {
      await ports.removeMcpServer(state.engine.connection.peek(), state.workspace.workspace.peek(), name);
      await reload();
    },
    async removePlugin(ref) {
      await writePlugins((own) => withoutPlugin(own, ref));
      await reload();
    },
    async retryMcp(name) {
      const { connection, directory } = await engineAndWorkspace();
      await ports.connectMcpServer(connection, directory, name);
      await reload();
    },
    // A new connection reloads the lists through the rule below.
    restart: () => restartEngine(wb),
    install() {
      return effect(() => {
        const open = state.views.sidePanel.value === "extensions";
        void state.workspace.workspace.value;
        void state.engine.connection.value;
        if (open) untracked(() => void reload());
      });
    },
  };
}

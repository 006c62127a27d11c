// Settings that outlive a run, kept in the web view's local storage. A failing or missing store
// never stops the workbench: reads give "", writes are lost.
import type { AgentMode, Appearance, Effort, ProjectEntry, ReplyFormat } from "../types";

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export const SettingKey = {
  apiBase: "corvane.apiBase",
  workspace: "corvane.workspace",
  agentModel: "corvane.agentModel",
  effort: "corvane.effort",
  agentMode: "corvane.agentMode",
  projects: "corvane.projects",
  recentModels: "corvane.recentModels",
  favoriteModels: "corvane.favoriteModels",
  rememberSession: "corvane.rememberSession",
  replyFormat: "corvane.replyFormat",
  appearance: "corvane.appearance",
  permissionRules: "corvane.permissionRules",
} as const;

export const DEFAULT_ENGINE_MODEL = "deepseek-v4-pro";

export interface Settings {
  read(key: string): string;
  /** "" removes the key. A write the store refuses leaves the value stored before. */
  write(key: string, value: string): void;
  /** Tells `listener` of each refused write (a full or disabled store); returns the unsubscribe. */
  onWriteFailure(listener: (key: string) => void): () => void;
}

export const SETTINGS_NOT_SAVED = "无法保存设置：本地存储已满或不可用，更改在重启后不会保留";

export function createSettings(store: () => KeyValueStore | null | undefined): Settings {
  const failureListeners = new Set<(key: string) => void>();
  return {
    read(key) {
      try {
        return store()?.getItem(key) ?? "";
      } catch {
        return "";
      }
    },
    write(key, value) {
      try {
        const s = store();
        if (!s) return;
        if (value === "") s.removeItem(key);
        else s.setItem(key, value);
      } catch {
        for (const listener of failureListeners) listener(key);
      }
    },
    onWriteFailure(listener) {
      failureListeners.add(listener);
      return () => failureListeners.delete(listener);
    },
  };
}

/** The page's local storage; touching it may throw (disabled storage), hence the getter. */
export function browserStorage(): KeyValueStore | null {
  return typeof localStorage === "undefined" ? null : localStorage;
}

export function parseEffort(text: string): Effort {
  return text === "low" || text === "high" ? text : "default";
}

export function parseReplyFormat(text: string): ReplyFormat {
  return text === "plain" ? "plain" : "markdown";
}

export function parseAppearance(text: string): Appearance {
  return text === "light" || text === "dark" ? text : "system";
}

export function parseAgentMode(text: string): AgentMode {
  return text === "plan" ? "plan" : "build";
}

/** The items of a stored JSON list; none when the text is not a JSON array. */
export function parseJsonList(text: string): unknown[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(value) ? value : [];
}

export function parseProjects(text: string): ProjectEntry[] {
  return parseJsonList(text)
    .filter(
      (item): item is { path: string; name?: unknown } =>
        item !== null && typeof item === "object" && typeof (item as { path?: unknown }).path === "string",
    )
    .map((item) => ({ path: item.path, name: typeof item.name === "string" ? item.name : "" }));
}

export function writeProjects(settings: Settings, projects: ProjectEntry[]): void {
  settings.write(SettingKey.projects, JSON.stringify(projects.map(({ path, name }) => ({ path, name }))));
}

export interface InitialSettings {
  gatewayAddress: string;
  workspace: string;
  engineModel: string;
  effort: Effort;
  agentMode: AgentMode;
  projects: ProjectEntry[];
  replyFormat: ReplyFormat;
  appearance: Appearance;
}

export function readInitialSettings(settings: Settings, serviceOrigin: string): InitialSettings {
  return {
    gatewayAddress: settings.read(SettingKey.apiBase) || serviceOrigin,
    workspace: settings.read(SettingKey.workspace),
    engineModel: settings.read(SettingKey.agentModel) || DEFAULT_ENGINE_MODEL,
    effort: parseEffort(settings.read(SettingKey.effort)),
    agentMode: parseAgentMode(settings.read(SettingKey.agentMode)),
    projects: parseProjects(settings.read(SettingKey.projects)),
    replyFormat: parseReplyFormat(settings.read(SettingKey.replyFormat)),
    appearance: parseAppearance(settings.read(SettingKey.appearance)),
  };
}

// The panel's three lists, built from the engine's reports and the app's own file.
import { canRetry, pluginName, skillSource } from "./labels";
import { mcpTarget, pluginRef, sameRef, type OwnConfig } from "./own-config";

export interface McpRow {
  name: string;
  /** The engine's status; "" when the engine does not report this server. */
  status: string;
  error: string;
  /** Shown when the engine reports neither error nor status. */
  target: string;
  /** From the app's own file: it can be removed there. */
  own: boolean;
  retry: boolean;
}

export interface PluginRow {
  name: string;
  source: string;
  /** The reference as the app's own file holds it; "" for plugins configured elsewhere. */
  ownRef: string;
}

export interface SkillRow {
  name: string;
  description: string;
  source: string;
  builtin: boolean;
}

export interface ExtensionLists {
  mcp: McpRow[];
  plugins: PluginRow[];
  skills: SkillRow[];
}

export const EMPTY_LISTS: ExtensionLists = { mcp: [], plugins: [], skills: [] };

/** What the engine reported; absent when no engine was asked. */
export interface EngineReports {
  mcp: Record<string, { status?: unknown; error?: unknown } | undefined>;
  config: { plugin?: unknown };
  skills: { name: string; description: string; location: string }[];
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

export function buildMcpRows(reports: EngineReports | null, own: OwnConfig): McpRow[] {
  const rows: McpRow[] = Object.entries(reports?.mcp ?? {}).map(([name, entry]) => {
    const status = text(entry?.status);
    return {
      name,
      status,
      error: text(entry?.error),
      target: mcpTarget(own.mcp[name]),
      own: Object.hasOwn(own.mcp, name),
      retry: canRetry(status),
    };
  });
  // Servers of the file the engine does not report (none running, or refused) stay removable.
  for (const [name, config] of Object.entries(own.mcp)) {
    if (!rows.some((row) => row.name === name)) {
      rows.push({ name, status: "", error: "", target: mcpTarget(config), own: true, retry: false });
    }
  }
  return rows;
}

export function buildPluginRows(reports: EngineReports | null, own: OwnConfig): PluginRow[] {
  const merged = Array.isArray(reports?.config.plugin) ? (reports.config.plugin as unknown[]) : [];
  const ownRefs = (own.plugins ?? []).map(pluginRef);
  const claimed = new Set<string>();
  const rows = merged.map(pluginRef).map((source) => {
    const ownRef = ownRefs.find((ref) => !claimed.has(ref) && sameRef(source, ref)) ?? "";
    if (ownRef) claimed.add(ownRef);
    return { name: pluginName(source), source, ownRef };
  });
  for (const ref of ownRefs) {
    if (!claimed.has(ref)) rows.push({ name: pluginName(ref), source: ref, ownRef: ref });
  }
  return rows;
}

export function buildSkillRows(reports: EngineReports | null): SkillRow[] {
  return (reports?.skills ?? []).map((skill) => {
    const source = skillSource(skill.location);
    return {
      name: skill.name,
      description: skill.description || skill.location,
      source: source.label,
      builtin: source.builtin,
    };
  });
}

export function buildLists(reports: EngineReports | null, own: OwnConfig): ExtensionLists {
  return {
    mcp: buildMcpRows(reports, own),
    plugins: buildPluginRows(reports, own),
    skills: buildSkillRows(reports),
  };
}

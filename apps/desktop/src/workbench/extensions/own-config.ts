// The app's own configuration file, as opencode_merge_config answers it. Additions and removals
// are computed from this file alone: the engine's merged view also holds global and project
// entries, which must never be copied into it.

export interface OwnConfig {
  /** MCP servers by name, with their configuration as written. */
  mcp: Record<string, unknown>;
  /** Plugin entries as written (a spec, or a [spec, options] pair); null when "plugin" is not a list. */
  plugins: unknown[] | null;
}

function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

export function readOwnConfig(file: unknown): OwnConfig {
  const config = record(file) ?? {};
  const plugin = config.plugin;
  return {
    mcp: record(config.mcp) ?? {},
    plugins: plugin === undefined || plugin === null ? [] : Array.isArray(plugin) ? plugin : null,
  };
}

/** The spec of a plugin entry: the entry itself, or the first element of a list, as text. */
export function pluginSpec(entry: unknown): string {
  const spec = Array.isArray(entry) ? entry[0] : entry;
  return typeof spec === "string" ? spec : String(spec ?? "");
}

export const PLUGIN_LIST_INVALID = "OpenCode 配置中的 plugin 不是列表，无法修改插件";

/** The file's plugin list with `spec` appended unless it is there; entries keep their options. */
export function withPlugin(own: OwnConfig, spec: string): unknown[] {
  if (own.plugins === null) throw new Error(PLUGIN_LIST_INVALID);
  return own.plugins.some((entry) => pluginSpec(entry) === spec) ? own.plugins : [...own.plugins, spec];
}

export function withoutPlugin(own: OwnConfig, spec: string): unknown[] {
  if (own.plugins === null) throw new Error(PLUGIN_LIST_INVALID);
  return own.plugins.filter((entry) => pluginSpec(entry) !== spec);
}

/** Whether a source in the engine's view is this spec of the file: the engine reports local
 * paths as file addresses. */
export function sameSpec(source: string, spec: string): boolean {
  if (source === spec) return true;
  if (!source.startsWith("file://")) return false;
  const path = spec.replace(/\\/g, "/");
  if (path.startsWith("/")) return source === "file://" + path;
  if (/^[A-Za-z]:\//.test(path)) return source === "file:///" + path;
  // A relative path is resolved against the file's folder.
  return source.endsWith("/" + path.replace(/^(\.\/)+/, ""));
}

/** What an MCP configuration points at: its address, or its command. */
export function mcpTarget(config: unknown): string {
  const entry = record(config);
  if (typeof entry?.url === "string") return entry.url;
  if (Array.isArray(entry?.command)) return entry.command.map(String).join(" ");
  return "";
}

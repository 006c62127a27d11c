// The app's own configuration file, as opencode_merge_config answers it. Additions and removals
// are computed from this file alone: the engine's merged view also holds global and project
// entries, which must never be copied into it.

export interface OwnConfig {
  /** MCP servers by name, with their configuration as written. */
  mcp: Record<string, unknown>;
  /** Plugin entries as written (a reference, or a [reference, options] pair); null when "plugin" is not a list. */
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

/** The reference of a plugin entry: the entry itself, or the first element of a list, as text. */
export function pluginRef(entry: unknown): string {
  const ref = Array.isArray(entry) ? entry[0] : entry;
  return typeof ref === "string" ? ref : String(ref ?? "");
}

export const PLUGIN_LIST_INVALID = "OpenCode 配置中的 plugin 不是列表，无法修改插件";

/** The file's plugin list with `ref` appended unless it is there; entries keep their options. */
export function withPlugin(own: OwnConfig, ref: string): unknown[] {
  if (own.plugins === null) throw new Error(PLUGIN_LIST_INVALID);
  return own.plugins.some((entry) => pluginRef(entry) === ref) ? own.plugins : [...own.plugins, ref];
}

export function withoutPlugin(own: OwnConfig, ref: string): unknown[] {
  if (own.plugins === null) throw new Error(PLUGIN_LIST_INVALID);
  return own.plugins.filter((entry) => pluginRef(entry) !== ref);
}

/** Whether a source in the engine's view is this reference of the file: the engine reports local
 * paths as file addresses. */
export function sameRef(source: string, ref: string): boolean {
  if (source === ref) return true;
  if (!source.startsWith("file://")) return false;
  const path = ref.replace(/\\/g, "/");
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

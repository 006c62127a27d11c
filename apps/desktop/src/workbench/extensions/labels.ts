// Texts of the extensions panel derived from what the engine reports.

/** A plugin's name: the last non-empty part of its source split at "/", else the whole source. */
export function pluginName(source: string): string {
  const parts = source.split("/").filter((part) => part !== "");
  return parts.length > 0 ? parts[parts.length - 1] : source;
}

export interface SkillSource {
  label: string;
  builtin: boolean;
}

/** Where a skill comes from, by its location; the rules are tried in order. */
export function skillSource(location: string): SkillSource {
  if (location === "" || location === "<built-in>") return { label: "内置", builtin: true };
  if (location.includes("/.agents/skills/")) return { label: "~/.agents/skills", builtin: false };
  if (location.includes("/.claude/skills/")) return { label: "~/.claude/skills", builtin: false };
  if (location.includes("/.config/opencode/")) return { label: "~/.config/opencode", builtin: false };
  return { label: "项目", builtin: false };
}

const MCP_STATUS: Record<string, string> = {
  connected: "已连接",
  pending: "连接中…",
  disabled: "已禁用",
  needs_auth: "需要登录",
  failed: "失败",
};

export function mcpStatusText(status: string): string {
  return Object.hasOwn(MCP_STATUS, status) ? MCP_STATUS[status] : status;
}

/** Servers in these states can be asked to connect again. */
export function canRetry(status: string): boolean {
  return status === "failed" || status === "needs_auth";
}

import { describe, expect, it } from "vitest";

import { canRetry, mcpStatusText, pluginName, skillSource } from "./labels";

describe("extension labels", () => {
  it.each([
    ["opencode-wakatime", "opencode-wakatime"],
    ["@scope/plugin@1.2.0", "plugin@1.2.0"],
    ["file:///home/u/plugins/mine.js", "mine.js"],
    ["./plugins/trailing/", "trailing"],
    ["///", "///"],
    ["", ""],
  ])("plugin %j is named %j", (source, name) => {
    expect(pluginName(source)).toBe(name);
  });

  it.each([
    ["", "内置", true],
    ["<built-in>", "内置", true],
    ["/home/u/.agents/skills/pdf/SKILL.md", "~/.agents/skills", false],
    ["/home/u/.claude/skills/pdf/SKILL.md", "~/.claude/skills", false],
    ["/home/u/.config/opencode/skill/pdf/SKILL.md", "~/.config/opencode", false],
    // The rules are tried in order: a Claude folder inside a config folder is a Claude skill.
    ["/home/u/.config/opencode/x/.claude/skills/a/SKILL.md", "~/.claude/skills", false],
    ["/work/project/.opencode/skill/pdf/SKILL.md", "项目", false],
  ])("skill location %j reads %j", (location, label, builtin) => {
    expect(skillSource(location)).toEqual({ label, builtin });
  });

  it.each([
    ["connected", "已连接", false],
    ["pending", "连接中…", false],
    ["disabled", "已禁用", false],
    ["needs_auth", "需要登录", true],
    ["failed", "失败", true],
    ["needs_client_registration", "needs_client_registration", false],
    ["toString", "toString", false],
  ])("MCP status %j reads %j", (status, text, retry) => {
    expect(mcpStatusText(status)).toBe(text);
    expect(canRetry(status)).toBe(retry);
  });
});

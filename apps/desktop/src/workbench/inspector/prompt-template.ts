// The system prompt shown when the engine reports none: what the engine is told, rebuilt from the
// current mode, model, workspace and extensions.
import { agentModeInfo } from "../agent/agent-modes";
import type { AgentMode } from "../types";

export interface TemplateInput {
  mode: AgentMode;
  engineModel: string;
  workspace: string;
  /** The host's operating system as people name it ("Windows", "Linux", "macOS"). */
  system: string;
  mcpServers: number;
  plugins: number;
  skills: number;
}

export function engineModeTemplate(input: TemplateInput): string {
  const mode = agentModeInfo(input.mode);
  return [
    "你是 OpenCode，一个运行在用户电脑上的 AI 编程代理。",
    "",
    "当前模式：" + mode.label + " —— " + mode.note,
    "模型：" + (input.engineModel || "—"),
    "工作区：" + (input.workspace || "未选择"),
    "系统：" + (input.system || "—"),
    "",
    "可用能力",
    input.mode === "plan"
      ? "- 读取文件、搜索代码；不修改文件、不执行命令"
      : "- 读写文件、执行 shell 命令、搜索代码、抓取网页",
    "- MCP 服务器：" + input.mcpServers + " 个",
    "- 插件：" + input.plugins + " 个",
    "- 技能：" + input.skills + " 个",
    "",
    "工作方式",
    "- 先阅读相关代码，再做最小改动，不重写不相关的部分",
    "- 命令在工作区内执行；有风险的操作先征求同意",
    "- 回答先给结论，再给必要的改动说明",
  ].join("\n");
}

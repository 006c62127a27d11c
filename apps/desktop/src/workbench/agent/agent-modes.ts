// The engine's two agents as the inspector offers them.
import type { Workbench } from "../context";
import { SettingKey } from "../settings/settings";
import type { AgentMode } from "../types";

export interface AgentModeInfo {
  mode: AgentMode;
  label: string;
  note: string;
  short: string;
}

export const AGENT_MODES: readonly AgentModeInfo[] = [
  {
    mode: "build",
    label: "Build",
    note: "读写代码：可以修改工作区文件、执行命令、抓取网页。",
    short: "读写代码",
  },
  {
    mode: "plan",
    label: "Plan",
    note: "只读分析：先给方案和步骤，不改文件、不执行命令。",
    short: "只读分析",
  },
];

export function agentModeInfo(mode: AgentMode): AgentModeInfo {
  return AGENT_MODES.find((m) => m.mode === mode) ?? AGENT_MODES[0];
}

/** The next engine turn sends this agent; the choice outlives the run. */
export function setAgentMode(wb: Workbench, mode: AgentMode): void {
  wb.state.engine.agentMode.value = mode;
  wb.deps.settings.write(SettingKey.agentMode, mode);
}

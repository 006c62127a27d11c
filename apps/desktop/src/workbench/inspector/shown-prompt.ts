// The system prompt the panel shows: the engine's own when it reported one, else the template
// for the current state (so switching the mode changes it at once).
import type { Workbench } from "../context";
import { engineModeTemplate } from "./prompt-template";

export interface ShownPrompt {
  text: string;
  fromEngine: boolean;
}

export function shownSystemPrompt(wb: Workbench, system: string): ShownPrompt {
  const { state } = wb;
  const reported = state.panels.inspector.value.snapshot?.systemPrompt.trim() ?? "";
  if (reported) return { text: reported, fromEngine: true };
  const extensions = state.panels.extensions.value;
  return {
    fromEngine: false,
    text: engineModeTemplate({
      mode: state.engine.agentMode.value,
      engineModel: state.engine.engineModel.value,
      workspace: state.workspace.workspace.value,
      system,
      mcpServers: extensions.mcp.length,
      plugins: extensions.plugins.length,
      skills: extensions.skills.length,
    }),
  };
}

/** The host's operating system as people name it; the page's platform string in browser mode. */
export function systemName(hostOs: string, platform: string): string {
  const named: Record<string, string> = { windows: "Windows", linux: "Linux", macos: "macOS" };
  if (named[hostOs]) return named[hostOs];
  const p = platform.toLowerCase();
  if (p.includes("win")) return "Windows";
  if (p.includes("mac")) return "macOS";
  if (p.includes("linux")) return "Linux";
  return "";
}

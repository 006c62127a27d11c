// MCP servers, plugins and skills: error box, tabs, the current tab's section, note and footer.
import type { ExtensionsPanel as PanelState } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";
import { ExtensionTabs } from "./ExtensionTabs";
import { McpSection } from "./McpSection";
import { PanelFooter } from "./PanelFooter";
import { PanelNote } from "./PanelNote";
import { PluginSection } from "./PluginSection";
import { SkillSection } from "./SkillSection";

export function ExtensionsPanel({ panel }: { panel: PanelState }) {
  const { wb } = useApp();
  const error = wb.state.panels.extensionsError.value;
  const tab = panel.tab.value;
  return (
    <div class="extensions" data-testid="extensions-panel">
      {error && (
        <div class="extensions-error" role="alert">
          {error}
        </div>
      )}
      <ExtensionTabs panel={panel} />
      {tab === "mcp" && <McpSection panel={panel} />}
      {tab === "plugin" && <PluginSection panel={panel} />}
      {tab === "skill" && <SkillSection panel={panel} />}
      <PanelNote panel={panel} />
      <PanelFooter panel={panel} />
    </div>
  );
}

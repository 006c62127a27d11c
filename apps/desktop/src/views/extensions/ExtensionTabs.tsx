import type { ExtensionTab, ExtensionsPanel } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";

const TABS: { id: ExtensionTab; label: string }[] = [
  { id: "mcp", label: "MCP" },
  { id: "plugin", label: "插件" },
  { id: "skill", label: "技能" },
];

export function ExtensionTabs({ panel }: { panel: ExtensionsPanel }) {
  const lists = useApp().wb.state.panels.extensions.value;
  const counts = { mcp: lists.mcp.length, plugin: lists.plugins.length, skill: lists.skills.length };
  const current = panel.tab.value;
  return (
    <div class="extension-tabs" role="tablist" aria-label="拓展类型">
      {TABS.map((tab) => (
        <button
          key={tab.id}
          type="button"
          role="tab"
          aria-selected={tab.id === current}
          class={tab.id === current ? "is-active" : ""}
          data-tab={tab.id}
          onClick={() => panel.selectTab(tab.id)}
        >
          {tab.label}
          <span class="extension-count">{counts[tab.id]}</span>
        </button>
      ))}
    </div>
  );
}

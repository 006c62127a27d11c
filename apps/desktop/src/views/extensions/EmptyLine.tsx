// What a list shows with no rows: the loading text while loading, else its own empty text, what
// the kind is for, and a button that opens the section's form.
import { Plus } from "lucide-preact";

import type { ExtensionTab, ExtensionsPanel } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";

const PURPOSE: Record<ExtensionTab, string> = {
  mcp: "MCP 服务器把外部工具和数据接给代理，例如数据库、浏览器或设计文件。",
  plugin: "插件是内核启动时加载的 npm 包或本地脚本，可以增加工具、改变代理的行为。",
  skill: "技能是一份写给代理的说明（SKILL.md），遇到相关任务时代理会照着做。",
};

interface Props {
  panel: ExtensionsPanel;
  form: ExtensionTab;
  empty: string;
  loading?: string;
}

export function EmptyLine({ panel, form, empty, loading = "读取中…" }: Props) {
  const busy = useApp().wb.state.panels.extensionsLoading.value;
  if (busy) return <p class="extension-empty">{loading}</p>;
  return (
    <div class="extension-empty-state" data-testid="extension-empty">
      <p class="extension-empty">{empty}</p>
      <p class="extension-purpose">{PURPOSE[form]}</p>
      {panel.form.value !== form && (
        <button type="button" class="ghost-button small" onClick={() => panel.toggleForm(form)}>
          <Plus size={13} /> 添加
        </button>
      )}
    </div>
  );
}

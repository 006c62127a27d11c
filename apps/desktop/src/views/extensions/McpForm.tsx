import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { FormButtons } from "./FormButtons";

export function McpForm({ panel }: { panel: ExtensionsPanel }) {
  const name = panel.mcpName.value;
  const address = panel.mcpAddress.value;
  return (
    <form
      class="extension-form"
      onSubmit={(e) => {
        e.preventDefault();
        void panel.submitMcp();
      }}
    >
      <input
        aria-label="名称"
        placeholder="名称，例如 Neon"
        value={name}
        onInput={(e) => (panel.mcpName.value = e.currentTarget.value)}
      />
      <input
        aria-label="地址"
        placeholder="https://mcp.example.com/mcp"
        value={address}
        onInput={(e) => (panel.mcpAddress.value = e.currentTarget.value)}
      />
      <FormButtons
        label="添加"
        busyLabel="连接中…"
        busy={panel.busy.value}
        disabled={!name.trim() || !address.trim()}
        onCancel={() => panel.toggleForm("mcp")}
      />
    </form>
  );
}

// One MCP server: name, the engine's error or status (or what it points at), a status dot, and
// "重试" / "移除" where they apply.
import { mcpStatusText } from "../../workbench/extensions/labels";
import type { McpRow } from "../../workbench/extensions/lists";
import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { RemoveControl } from "./RemoveControl";

export function McpServerRow({ panel, row }: { panel: ExtensionsPanel; row: McpRow }) {
  const detail = row.error || mcpStatusText(row.status) || row.target;
  return (
    <li class="extension-row" data-mcp={row.name}>
      <span class={"status-dot status-" + (row.status || "none")} title={row.status} />
      <div class="extension-row-text">
        <div class="extension-row-name">{row.name}</div>
        <div class={"extension-row-detail" + (row.error ? " is-error" : "")}>{detail}</div>
      </div>
      <div class="extension-row-actions">
        {row.retry && (
          <button
            type="button"
            class="ghost-button small"
            disabled={panel.busy.value}
            onClick={() => void panel.retryMcp(row.name)}
          >
            重试
          </button>
        )}
        {row.own && (
          <RemoveControl
            panel={panel}
            rowKey={"mcp:" + row.name}
            label={row.name}
            onRemove={() => void panel.removeMcp(row.name)}
          />
        )}
      </div>
    </li>
  );
}

import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";
import { EmptyLine } from "./EmptyLine";
import { McpForm } from "./McpForm";
import { McpServerRow } from "./McpServerRow";
import { SectionHead } from "./SectionHead";

export function McpSection({ panel }: { panel: ExtensionsPanel }) {
  const rows = useApp().wb.state.panels.extensions.value.mcp;
  return (
    <section class="extension-section" aria-label="MCP">
      <SectionHead panel={panel} form="mcp" heading="MCP" count={rows.length} addTitle="添加 MCP" />
      {panel.form.value === "mcp" && <McpForm panel={panel} />}
      {rows.length === 0 ? (
        <EmptyLine panel={panel} form="mcp" empty="未配置 MCP 服务器" />
      ) : (
        <ul class="extension-list">
          {rows.map((row) => (
            <McpServerRow key={row.name} panel={panel} row={row} />
          ))}
        </ul>
      )}
    </section>
  );
}

import { useState } from "preact/hooks";

import { stampText } from "../../workbench/inspector/figures";
import type { ExportFormat } from "../../workbench/inspector/export-name";
import { exportConversation, type InspectorKit, loadSnapshot } from "../../workbench/inspector/inspector";

export function RawMessages({ kit }: { kit: InspectorKit }) {
  const { snapshot, loading, exporting } = kit.wb.state.panels.inspector.value;
  const [pressed, setPressed] = useState<ExportFormat>("json");
  const entries = snapshot?.messages ?? [];
  const exportAs = (format: ExportFormat) => {
    setPressed(format);
    void exportConversation(kit, format);
  };
  const exportLabel = (format: ExportFormat, label: string) =>
    exporting && pressed === format ? "导出中…" : label;
  return (
    <section class="inspector-section">
      <div class="inspector-heading">
        <span>原始消息</span>
        <span class="inspector-actions">
          <button
            type="button"
            class="ghost-button small"
            disabled={loading}
            onClick={() => void loadSnapshot(kit)}
          >
            {loading ? "刷新中…" : "刷新"}
          </button>
          <button
            type="button"
            class="ghost-button small"
            disabled={exporting || !entries.length}
            data-testid="export-json"
            onClick={() => exportAs("json")}
          >
            {exportLabel("json", "导出会话")}
          </button>
          <button
            type="button"
            class="ghost-button small"
            disabled={exporting || !entries.length}
            data-testid="export-markdown"
            onClick={() => exportAs("markdown")}
          >
            {exportLabel("markdown", "导出为 Markdown")}
          </button>
        </span>
      </div>
      {entries.length === 0 ? (
        <p class="inspector-empty">还没有消息。</p>
      ) : (
        entries.map((entry, index) => (
          <details class="raw-entry" key={entry.id + "@" + index} data-testid="raw-entry">
            <summary>
              <span class="raw-type">{entry.type}</span>
              <em class="raw-id">• {entry.id}</em>
              <span class="raw-time">{entry.time ? stampText(entry.time) : ""}</span>
            </summary>
            <pre class="inspector-code">{entry.json}</pre>
          </details>
        ))
      )}
    </section>
  );
}

import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";

export function PanelFooter({ panel }: { panel: ExtensionsPanel }) {
  const { state } = useApp().wb;
  const loading = state.panels.extensionsLoading.value;
  const restarting = state.engine.restarting.value;
  return (
    <div class="extension-footer">
      <button type="button" class="ghost-button" disabled={loading} onClick={() => void panel.steps.reload()}>
        {loading ? "刷新中…" : "刷新"}
      </button>
      <button
        type="button"
        class="ghost-button"
        disabled={restarting}
        onClick={() => void panel.steps.restart()}
      >
        {restarting ? "重启中…" : "重启内核"}
      </button>
    </div>
  );
}

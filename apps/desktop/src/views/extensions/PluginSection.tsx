import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";
import { EmptyLine } from "./EmptyLine";
import { FormButtons } from "./FormButtons";
import { RemoveControl } from "./RemoveControl";
import { SectionHead } from "./SectionHead";

export function PluginSection({ panel }: { panel: ExtensionsPanel }) {
  const rows = useApp().wb.state.panels.extensions.value.plugins;
  const typed = panel.plugin.value;
  return (
    <section class="extension-section" aria-label="插件">
      <SectionHead panel={panel} form="plugin" heading="插件" count={rows.length} addTitle="添加插件" />
      {panel.form.value === "plugin" && (
        <form
          class="extension-form"
          onSubmit={(e) => {
            e.preventDefault();
            void panel.submitPlugin();
          }}
        >
          <input
            aria-label="插件"
            placeholder="npm 包名或本地文件路径"
            value={typed}
            onInput={(e) => (panel.plugin.value = e.currentTarget.value)}
          />
          <FormButtons
            label="添加"
            busyLabel="保存中…"
            busy={panel.busy.value}
            disabled={!typed.trim()}
            onCancel={() => panel.toggleForm("plugin")}
          />
        </form>
      )}
      {rows.length === 0 ? (
        <EmptyLine panel={panel} form="plugin" empty="未配置插件" />
      ) : (
        <ul class="extension-list">
          {rows.map((row, i) => (
            <li key={row.source + i} class="extension-row" data-plugin={row.name}>
              <div class="extension-row-text">
                <div class="extension-row-name">{row.name}</div>
                <div class="extension-row-detail">{"自动加载 · " + row.source}</div>
              </div>
              {row.ownRef && (
                <div class="extension-row-actions">
                  <RemoveControl
                    panel={panel}
                    rowKey={"plugin:" + row.ownRef}
                    label={row.name}
                    onRemove={() => void panel.removePlugin(row.ownRef)}
                  />
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

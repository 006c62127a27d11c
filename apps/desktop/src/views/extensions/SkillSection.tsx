import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { useApp } from "../app-context";
import { EmptyLine } from "./EmptyLine";
import { SectionHead } from "./SectionHead";
import { SkillForm } from "./SkillForm";

export function SkillSection({ panel }: { panel: ExtensionsPanel }) {
  const rows = useApp().wb.state.panels.extensions.value.skills;
  return (
    <section class="extension-section" aria-label="技能">
      <SectionHead panel={panel} form="skill" heading="技能" count={rows.length} addTitle="添加技能" />
      <p class="extension-hint">
        自动发现：~/.agents/skills、~/.claude/skills、项目 .opencode/skill，无需手动下载。
      </p>
      {panel.form.value === "skill" && <SkillForm panel={panel} />}
      {rows.length === 0 ? (
        <EmptyLine panel={panel} form="skill" empty="未配置技能" loading="读取中…（内核首次扫描技能较慢）" />
      ) : (
        <ul class="extension-list">
          {rows.map((row, i) => (
            <li key={row.name + i} class="extension-row" data-skill={row.name}>
              <div class="extension-row-text">
                <div class="extension-row-name">
                  {row.name}
                  {row.builtin && <span class="extension-badge">内置</span>}
                </div>
                <div class="extension-row-detail">{row.description || row.source}</div>
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

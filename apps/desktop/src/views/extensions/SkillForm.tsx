// Name and SKILL.md text; an install that would replace a same-named skill asks first.
import type { ExtensionsPanel } from "../../workbench/extensions/panel";
import { FormButtons } from "./FormButtons";

export function SkillForm({ panel }: { panel: ExtensionsPanel }) {
  const name = panel.skillName.value;
  const text = panel.skillText.value;
  const replacing = panel.replacing.value;
  const busy = panel.busy.value;
  return (
    <form
      class="extension-form"
      onSubmit={(e) => {
        e.preventDefault();
        void panel.submitSkill();
      }}
    >
      <input
        aria-label="技能名称"
        placeholder="技能名称，例如 pdf-tools"
        value={name}
        onInput={(e) => (panel.skillName.value = e.currentTarget.value)}
      />
      <textarea
        aria-label="SKILL.md 内容"
        rows={6}
        placeholder="SKILL.md 内容"
        value={text}
        onInput={(e) => (panel.skillText.value = e.currentTarget.value)}
      />
      {replacing ? (
        <div class="extension-replace" role="alert">
          <p>已有同名技能，安装会替换它：</p>
          <p class="mono">{replacing}</p>
          <div class="extension-form-actions">
            <button type="button" class="ghost-button small" onClick={() => panel.cancelReplace()}>
              取消
            </button>
            <button
              type="button"
              class="ghost-button small danger"
              disabled={busy}
              onClick={() => void panel.submitSkill(true)}
            >
              替换
            </button>
          </div>
        </div>
      ) : (
        <FormButtons
          label="安装"
          busyLabel="安装中…"
          busy={busy}
          disabled={!name.trim() || !text.trim()}
          onCancel={() => panel.toggleForm("skill")}
        />
      )}
    </form>
  );
}

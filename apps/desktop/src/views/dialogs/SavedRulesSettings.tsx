// The settings dialog's list of what "始终允许" saved, per workspace, each removable.
import type { Workbench } from "../../workbench/context";
import { permissionTitle } from "../../workbench/turns/labels";
import { removeRule, rulesByWorkspace } from "../../workbench/turns/saved-rules";

export function SavedRulesSettings({ wb }: { wb: Workbench }) {
  const groups = rulesByWorkspace(wb.state.conversation.savedRules.value);
  return (
    <fieldset class="saved-rules-settings" data-testid="saved-rules">
      <legend>始终允许的规则</legend>
      {groups.length === 0 ? <p class="form-note">还没有保存的规则。</p> : null}
      {groups.map(([workspace, rules]) => (
        <div key={workspace} class="saved-rules-group">
          <code class="saved-rules-workspace" title={workspace}>
            {workspace}
          </code>
          <ul>
            {rules.map((rule) => {
              const text = permissionTitle({ id: "", permission: rule.permission }) + "：" + rule.pattern;
              return (
                <li key={rule.permission + "\n" + rule.pattern} class="saved-rule" data-testid="saved-rule">
                  <span class="saved-rule-text" title={text}>
                    {text}
                  </span>
                  <button
                    type="button"
                    class="ghost-button small"
                    aria-label={"移除规则 " + text}
                    onClick={() => removeRule(wb, rule)}
                  >
                    移除
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      ))}
    </fieldset>
  );
}

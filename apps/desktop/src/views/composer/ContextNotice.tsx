// One line above the composer when the open conversation's context is nearly full.
import type { Workbench } from "../../workbench/context";
import { contextLevel } from "../../workbench/usage/usage-meter";

export function ContextNotice({ wb, onCompact }: { wb: Workbench; onCompact(): void }) {
  const percent = wb.derived.contextPercentage.value;
  if (contextLevel(percent) !== "full" || wb.state.conversation.openId.value === null) return null;
  return (
    <div class="context-notice" role="status" data-testid="context-notice">
      <span>{`上下文已用 ${percent}%，快到上限了；压缩后可以继续对话。`}</span>
      <button
        type="button"
        class="ghost-button small"
        disabled={wb.derived.openTurn.value.busy.value}
        data-testid="context-compact"
        onClick={onCompact}
      >
        压缩会话
      </button>
    </div>
  );
}

// A one-line word about the open conversation's turn, above the composer: another conversation's
// turn works in the same folder.
import { SHARED_FOLDER_HINT, SHARED_FOLDER_NOTICE } from "../../workbench/turns/shared-folder";
import type { Workbench } from "../../workbench/context";

export function TurnNotice({ wb, onDismiss }: { wb: Workbench; onDismiss(): void }) {
  const text = wb.derived.openTurn.value.notice.value;
  if (!text) return null;
  return (
    <div class="turn-notice" role="status" data-testid="turn-notice">
      <span class="turn-notice-text">
        {text}
        {text === SHARED_FOLDER_NOTICE ? (
          <span class="turn-notice-hint">{"，" + SHARED_FOLDER_HINT}</span>
        ) : null}
      </span>
      <button type="button" aria-label="知道了" title="知道了" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}

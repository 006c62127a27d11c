// "重试" and "打开设置" under a failed turn, where they apply.
import type { FailureOffers } from "../../workbench/turns/retry";

export interface FailureHandlers {
  retry(messageId: string): void;
  openSettings(): void;
}

export function FailureActions({
  id,
  offers,
  on,
}: {
  id: string;
  offers: FailureOffers;
  on: FailureHandlers | undefined;
}) {
  if (!on || (!offers.retry && !offers.settings)) return null;
  return (
    <div class="failure-actions">
      {offers.retry ? (
        <button
          type="button"
          class="ghost-button small"
          data-testid="retry-turn"
          onClick={() => on.retry(id)}
        >
          重试
        </button>
      ) : null}
      {offers.settings ? (
        <button
          type="button"
          class="ghost-button small"
          data-testid="open-settings"
          onClick={() => on.openSettings()}
        >
          打开设置
        </button>
      ) : null}
    </div>
  );
}

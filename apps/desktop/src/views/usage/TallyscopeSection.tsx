import { summaryLine } from "../../workbench/usage/tallyscope";
import { openKeyManager, refreshUsage, restartFromTallyscope } from "../../workbench/usage/tallyscope-steps";
import { useApp } from "../app-context";
import { AccountRows } from "./AccountRows";
import { ProviderKeyList } from "./ProviderKeyList";
import { UsageGrid } from "./UsageGrid";

/** The last section of the context panel: the service's 30-day usage, keys and gateway. */
export function TallyscopeSection() {
  const { wb } = useApp();
  const { state } = wb;
  const summary = state.account.usageSummary.value;
  const loading = state.account.usageLoading.value;
  const restarting = state.engine.restarting.value;
  const error = state.panels.tallyscopeError.value;
  return (
    <section class="tallyscope" data-testid="tallyscope">
      <div class="tallyscope-head">
        <h3>Tallyscope</h3>
        <div class="tallyscope-actions">
          <button
            type="button"
            class="ghost-button small"
            disabled={loading}
            onClick={() => void refreshUsage(wb)}
          >
            {loading ? "刷新中…" : "刷新"}
          </button>
          <button type="button" class="ghost-button small" onClick={() => openKeyManager(wb)}>
            管理密钥
          </button>
          <button
            type="button"
            class="ghost-button small"
            disabled={restarting}
            onClick={() => void restartFromTallyscope(wb)}
          >
            {restarting ? "重启中…" : "重启内核"}
          </button>
        </div>
      </div>
      {error && (
        <p class="tallyscope-error" role="alert">
          {error}
        </p>
      )}
      {summary ? (
        <UsageGrid summary={summary} />
      ) : (
        <p class="tallyscope-line">{summaryLine(null, loading)}</p>
      )}
      <ProviderKeyList />
      <AccountRows />
    </section>
  );
}

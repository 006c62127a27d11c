import type { Workbench } from "../context";

/** Loads the 30-day usage summary; a failure leaves the previous figures. */
export async function loadUsage(wb: Workbench): Promise<void> {
  const { state, derived, deps } = wb;
  if (!derived.gatewayAvailable.peek()) return;
  state.account.usageLoading.value = true;
  try {
    const reply = await deps.gateway.usageSummary(720);
    const summary = reply?.summary ?? null;
    state.account.usageSummary.value = summary;
    const account = state.account.account.peek();
    if (account && summary) {
      state.account.account.value = {
        ...account,
        usage: {
          ...account.usage,
          month_tokens: summary.total_tokens ?? account.usage.month_tokens,
          month_cost_cents: Math.round((summary.cost_micro_usd ?? 0) / 10000),
        },
      };
    }
  } catch {
    // nothing is shown; the old summary stays
  } finally {
    state.account.usageLoading.value = false;
  }
}

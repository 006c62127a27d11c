import { formatTokens } from "../../workbench/text/format";
import { toggleSidePanel } from "../../workbench/frame/panels";
import { chipCost, chipTooltipLines } from "../../workbench/usage/usage-meter";
import { useApp } from "../app-context";
import { UsageRing } from "./UsageRing";

/** Context fill, tokens and cost of the open conversation; toggles the context panel. */
export function UsageChip() {
  const { wb } = useApp();
  const { state, derived } = wb;
  const figures = {
    contextTokens: derived.contextTokens.value,
    percent: derived.contextPercentage.value,
    costUsd: derived.sessionCost.value,
    account: state.account.account.value,
    summary: state.account.usageSummary.value,
  };
  const open = state.views.sidePanel.value === "context";
  return (
    <div class="usage-chip-wrap">
      <button
        type="button"
        class={"usage-chip" + (open ? " is-active" : "")}
        aria-describedby="usage-chip-tooltip"
        data-testid="usage-chip"
        onClick={() => toggleSidePanel(wb, "context")}
      >
        <UsageRing percent={figures.percent} />
        <span data-testid="usage-chip-tokens">{formatTokens(figures.contextTokens)}</span>
        <span class="faint">·</span>
        <span>{chipCost(figures.costUsd)}</span>
      </button>
      <div class="usage-tooltip" role="tooltip" id="usage-chip-tooltip" data-testid="usage-chip-tooltip">
        {chipTooltipLines(figures).map((line) => (
          <div key={line}>{line}</div>
        ))}
      </div>
    </div>
  );
}

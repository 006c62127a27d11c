import type { UsageSummary } from "../../workbench/usage/tallyscope";
import { TALLYSCOPE_NOTE, usageGridCells } from "../../workbench/usage/tallyscope";
import { ModelUsageTable } from "./ModelUsageTable";

export function UsageGrid({ summary }: { summary: UsageSummary }) {
  return (
    <div class="usage-grid-block">
      <div class="usage-grid" data-testid="usage-grid">
        {usageGridCells(summary).map((cell) => (
          <div key={cell.label} class="usage-cell">
            <span class="usage-cell-label">{cell.label}</span>
            <strong class="usage-cell-value">{cell.value}</strong>
            {cell.hint !== undefined && <span class="usage-cell-hint">{cell.hint}</span>}
          </div>
        ))}
      </div>
      <ModelUsageTable summary={summary} />
      <p class="usage-note">{TALLYSCOPE_NOTE}</p>
    </div>
  );
}

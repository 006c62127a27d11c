import { formatTokens, formatUsd } from "../../workbench/text/format";
import { toggleSidePanel } from "../../workbench/frame/panels";
import { useApp } from "../app-context";

/** Plain stand-in for the usage chip: tokens and cost of the open conversation; toggles "context". */
export function UsageChipSlot() {
  const { wb } = useApp();
  const cost = wb.derived.sessionCost.value;
  return (
    <button
      type="button"
      class={"usage-chip" + (wb.state.views.sidePanel.value === "context" ? " is-active" : "")}
      onClick={() => toggleSidePanel(wb, "context")}
    >
      {formatTokens(wb.derived.contextTokens.value)} · {cost > 0 ? formatUsd(cost) : "$0.00"}
    </button>
  );
}

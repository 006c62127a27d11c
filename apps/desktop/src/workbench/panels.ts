import type { Workbench } from "./context";
import type { SidePanel } from "./types";

/** Header buttons toggle: pressing the button of the open panel closes it. */
export function toggleSidePanel(wb: Workbench, panel: SidePanel): void {
  const side = wb.s.views.sidePanel;
  side.value = side.peek() === panel ? null : panel;
}

export function closeSidePanel(wb: Workbench): void {
  wb.s.views.sidePanel.value = null;
}

import type { Workbench } from "../context";
import { loadUsage } from "../usage/usage";
import type { SidePanel } from "../types";

/** Header buttons toggle: pressing the button of the open panel closes it. */
export function toggleSidePanel(wb: Workbench, panel: SidePanel): void {
  const side = wb.state.views.sidePanel;
  if (side.peek() === panel) side.value = null;
  else openSidePanel(wb, panel);
}

export function openSidePanel(wb: Workbench, panel: SidePanel): void {
  wb.state.views.sidePanel.value = panel;
  if (panel === "context") {
    void loadProviderKeys(wb);
    // The section shows the service's figures as they stand, not as they were at sign-in.
    if (!wb.state.account.previewMode.peek()) void loadUsage(wb);
  }
}

export function closeSidePanel(wb: Workbench): void {
  wb.state.views.sidePanel.value = null;
}

/** The context panel lists the connected provider keys; a failure leaves the old list. */
async function loadProviderKeys(wb: Workbench): Promise<void> {
  if (!wb.derived.gatewayAvailable.peek()) return;
  try {
    const reply = await wb.deps.gateway.keys();
    if (reply?.keys) wb.state.account.providerKeys.value = reply.keys;
  } catch {
    // ignored: the panel shows what it has
  }
}

// Buttons of the Tallyscope section.
import type { Workbench } from "./context";
import { restartEngine } from "./engine-rule";
import { loadUsage } from "./usage";

/**
 * "管理密钥" opens the model picker's manage view. Off until that view exists: the button stays
 * hidden rather than opening a picker that cannot manage keys.
 */
export const KEY_MANAGER_AVAILABLE = false;

export function openKeyManager(wb: Workbench): void {
  wb.s.views.modelPicker.value = true;
}

export function refreshUsage(wb: Workbench): Promise<void> {
  return loadUsage(wb);
}

/** "重启内核": its failure is shown in the section itself, where the button was pressed. */
export function restartFromTallyscope(wb: Workbench): Promise<void> {
  return restartEngine(wb, undefined, wb.s.panels.tallyscopeError);
}

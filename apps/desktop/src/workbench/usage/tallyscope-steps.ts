// Buttons of the Tallyscope section.
import type { Workbench } from "../context";
import { restartEngine } from "../agent/engine-rule";
import { openModelPicker } from "../picker/steps";
import { loadUsage } from "./usage";

/** "管理密钥" opens the model picker's manage view. */
export function openKeyManager(wb: Workbench): void {
  openModelPicker(wb, "manage");
}

export function refreshUsage(wb: Workbench): Promise<void> {
  return loadUsage(wb);
}

/** "重启内核": its failure is shown in the section itself, where the button was pressed. */
export function restartFromTallyscope(wb: Workbench): Promise<void> {
  return restartEngine(wb, undefined, wb.state.panels.tallyscopeError);
}

// The side panel's ExtensionsPanel slot, bound to one set of extension steps and panel state.
import type { ComponentType } from "preact";

import type { ExtensionsPanel as PanelState } from "../../workbench/extensions/panel";
import { ExtensionsPanel } from "./ExtensionsPanel";

export function createExtensionsSlot(panel: PanelState): ComponentType {
  return function ExtensionsSlot() {
    return <ExtensionsPanel panel={panel} />;
  };
}

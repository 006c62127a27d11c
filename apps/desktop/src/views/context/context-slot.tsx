// The side panel "上下文" for the frame's ContextPanel slot, bound to one inspector.
import type { ComponentType } from "preact";

import type { InspectorKit } from "../../workbench/inspector/inspector";
import { ContextPanel } from "./ContextPanel";

export function createContextPanelSlot(kit: InspectorKit): ComponentType {
  return function ContextPanelSlot() {
    return <ContextPanel kit={kit} />;
  };
}

// Window drag areas: marked for the window shell; a double click on the bare area (not on a
// control inside it) maximises or restores the window.
import type { Workbench } from "../../workbench/context";
import { toggleMaximize } from "../../workbench/frame/window";

export function dragRegion(wb: Workbench) {
  return {
    "data-drag-region": true,
    onDblClick(event: MouseEvent) {
      if (event.target === event.currentTarget) toggleMaximize(wb);
    },
  };
}

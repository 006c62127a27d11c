// Window drag areas: marked for the window shell; a double click on the bare area (not on a
// control inside it) maximises or restores the window, as title bars do.
import { invokeRaw } from "../../host/invoke";
import { isDesktop } from "../../host/mode";

export const dragRegion = {
  "data-drag-region": true,
  onDblClick(event: MouseEvent) {
    if (!isDesktop || event.target !== event.currentTarget) return;
    void invokeRaw("shell:window_toggle_maximize").catch(() => {});
  },
};

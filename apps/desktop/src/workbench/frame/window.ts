// Steps of the window itself.
import type { Workbench } from "../context";

/** A double click on a drag area maximises or restores the window, as title bars do. */
export function toggleMaximize(wb: Workbench): void {
  void wb.deps.host.toggleMaximize();
}

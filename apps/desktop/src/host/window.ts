// The window shell's own operations.
import { invokeRaw } from "./invoke";
import { isDesktop } from "./mode";

/** Maximises or restores the window; a plain page has no window to change, and a failure leaves it as it is. */
export async function toggleMaximize(): Promise<void> {
  if (!isDesktop) return;
  await invokeRaw("shell:window_toggle_maximize").catch(() => undefined);
}

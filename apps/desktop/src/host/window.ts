// The window shell's own operations.
import { invokeRaw } from "./invoke";
import { isDesktop } from "./mode";

/** Maximises or restores the window; a plain page has no window to change, and a failure leaves it as it is. */
export async function toggleMaximize(): Promise<void> {
  if (!isDesktop) return;
  await invokeRaw("shell:window_toggle_maximize", {}).catch(() => undefined);
}

export interface DesktopNotice {
  title: string;
  body: string;
  /** A later notice with the same tag replaces the earlier one; a click reports it back. */
  tag: string;
}

/** A desktop notification, which the host raises only while the window lacks the user's attention. */
export async function notifyDesktop(notice: DesktopNotice): Promise<void> {
  if (!isDesktop) return;
  await invokeRaw("shell:notify", { ...notice }).catch(() => undefined);
}

// Shortcut labels in the platform's own key names: "Ctrl Shift X" on Linux and Windows, "⌘⇧X" on
// macOS. Shortcuts are written once as "Mod+Shift+X"; "Mod" is Ctrl, or ⌘ on macOS.
import { hostOs, platformTag } from "../host/mode";

export type KeyPlatform = "mac" | "other";

const MAC_NAMES: Record<string, string> = { Mod: "⌘", Shift: "⇧", Alt: "⌥", Ctrl: "⌃" };
const OTHER_NAMES: Record<string, string> = { Mod: "Ctrl" };
/** Names for aria-keyshortcuts, which wants the DOM's key names. */
const ARIA_NAMES: Record<string, string> = { Ctrl: "Control" };

/** The host's operating system decides; a plain page goes by the browser's platform string. */
export function platformOf(os: string | undefined, browserPlatform: string): KeyPlatform {
  if (os) return os === "macos" ? "mac" : "other";
  return platformTag(browserPlatform) === "mac" ? "mac" : "other";
}

export const keyPlatform: KeyPlatform = platformOf(
  hostOs,
  typeof navigator === "undefined" ? "" : (navigator.platform ?? ""),
);

/** "Mod+Shift+X" → "Ctrl Shift X" or "⌘⇧X"; a lone key stays as it is. */
export function shortcutLabel(combo: string, platform: KeyPlatform = keyPlatform): string {
  const parts = combo.split("+").filter(Boolean);
  if (platform === "mac") return parts.map((p) => MAC_NAMES[p] ?? p).join("");
  return parts.map((p) => OTHER_NAMES[p] ?? p).join(" ");
}

/** The action that shows a file in the desktop's file manager, which is Finder only on macOS. */
export function revealLabel(platform: KeyPlatform = keyPlatform): string {
  return platform === "mac" ? "在 Finder 中显示" : "在文件管理器中显示";
}

/** The same shortcut as an aria-keyshortcuts value ("Control+Shift+X", "Meta+K"). */
export function ariaShortcut(combo: string, platform: KeyPlatform = keyPlatform): string {
  return combo
    .split("+")
    .filter(Boolean)
    .map((p) => (p === "Mod" ? (platform === "mac" ? "Meta" : "Control") : (ARIA_NAMES[p] ?? p)))
    .join("+");
}

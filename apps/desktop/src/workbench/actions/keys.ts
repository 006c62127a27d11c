// Shortcuts, written once as "Mod+Shift+X" ("Mod" is Ctrl, or ⌘ on macOS), shown in the platform's
// own key names ("Ctrl Shift X" on Linux and Windows, "⌘⇧X" on macOS) and matched against key
// presses from the same text. Alternatives are separated by spaces, as in aria-keyshortcuts
// ("Mod+K Mod+Shift+K"); the first is the one shown.
import { hostOs, platformTag } from "../../host/mode";

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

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

function alternatives(combo: string): string[] {
  return combo.split(" ").filter(Boolean);
}

/** The alternative a shortcut is shown by. */
function shown(combo: string): string {
  return alternatives(combo)[0] ?? "";
}

/**
 * Whether a key press is the shortcut. Mod and Shift must be held exactly as written, except
 * with a key that is a character other than a letter ("/", "?"): that character already says
 * whether the layout needed Shift for it.
 */
export function matchesShortcut(combo: string, k: KeyLike): boolean {
  return alternatives(combo).some((one) => {
    const parts = one.split("+");
    const name = parts.pop() ?? "";
    if ((k.ctrlKey || k.metaKey) !== parts.includes("Mod")) return false;
    const character = name.length === 1;
    const letter = character && name.toLowerCase() !== name.toUpperCase();
    if ((!character || letter) && k.shiftKey !== parts.includes("Shift")) return false;
    return letter ? k.key.toLowerCase() === name.toLowerCase() : k.key === name;
  });
}

/** "Mod+Shift+X" → "Ctrl Shift X" or "⌘⇧X"; a lone key stays as it is. */
export function shortcutLabel(combo: string, platform: KeyPlatform = keyPlatform): string {
  const parts = shown(combo).split("+").filter(Boolean);
  if (platform === "mac") return parts.map((p) => MAC_NAMES[p] ?? p).join("");
  return parts.map((p) => OTHER_NAMES[p] ?? p).join(" ");
}

/** The action that shows a file in the desktop's file manager, which is Finder only on macOS. */
export function revealLabel(platform: KeyPlatform = keyPlatform): string {
  return platform === "mac" ? "在 Finder 中显示" : "在文件管理器中显示";
}

/** The same shortcut as an aria-keyshortcuts value ("Control+Shift+X", "Meta+K"). */
export function ariaShortcut(combo: string, platform: KeyPlatform = keyPlatform): string {
  return shown(combo)
    .split("+")
    .filter(Boolean)
    .map((p) => (p === "Mod" ? (platform === "mac" ? "Meta" : "Control") : (ARIA_NAMES[p] ?? p)))
    .join("+");
}

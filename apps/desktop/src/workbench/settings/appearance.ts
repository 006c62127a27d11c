// The "外观" setting: follow the desktop's light or dark preference (the default), or keep one.
// The stored value is read once more before the first paint, by public/appearance.js.
import type { Workbench } from "../context";
import { SettingKey } from "./settings";
import { effect } from "../signals";
import type { Appearance, Theme } from "../types";

export const APPEARANCE_HEADING = "外观";
export const APPEARANCES: readonly { appearance: Appearance; label: string }[] = [
  { appearance: "system", label: "跟随系统" },
  { appearance: "light", label: "浅色" },
  { appearance: "dark", label: "深色" },
];

/** The page's theme colour in each look (the head's early script keeps a copy). */
export const THEME_COLOURS: Record<Theme, string> = { light: "#fcfaf8", dark: "#161514" };

export function themeFor(appearance: Appearance, desktopPrefersDark: boolean): Theme {
  if (appearance !== "system") return appearance;
  return desktopPrefersDark ? "dark" : "light";
}

export function setAppearance(wb: Workbench, appearance: Appearance): void {
  wb.state.views.appearance.value = appearance;
  wb.deps.settings.write(SettingKey.appearance, appearance === "system" ? "" : appearance);
}

/** The page and the window show the chosen look, from start-up on. */
export function installAppearance(wb: Workbench): () => void {
  return effect(() => void wb.deps.host.showAppearance(wb.state.views.appearance.value));
}

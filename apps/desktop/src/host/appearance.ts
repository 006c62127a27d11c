// The page's light or dark look: the root's data-theme, which picks the stylesheet's token set,
// and the theme colour. The desktop's preference reaches the page as prefers-color-scheme; in the
// app the host also turns the window frame and its pickers to the same look.
import { THEME_COLOURS, themeFor } from "../workbench/settings/appearance";
import type { Appearance, Theme } from "../workbench/types";
import { invokeRaw } from "./invoke";
import { isDesktop } from "./mode";

let chosen: Appearance = "system";
let desktopQuery: MediaQueryList | undefined;

function show(theme: Theme): void {
  document.documentElement.dataset.theme = theme;
  document.querySelector('meta[name="theme-color"]')?.setAttribute("content", THEME_COLOURS[theme]);
}

function followDesktop(): MediaQueryList {
  if (!desktopQuery) {
    desktopQuery = matchMedia("(prefers-color-scheme: dark)");
    desktopQuery.addEventListener("change", () => show(themeFor(chosen, desktopQuery!.matches)));
  }
  return desktopQuery;
}

/** Shows `appearance` now; in the app the window follows, and its answer settles the page's look
 * (the page's media query can still hold the look of the choice before). Failures are ignored. */
export async function showAppearance(appearance: Appearance): Promise<void> {
  chosen = appearance;
  show(themeFor(appearance, followDesktop().matches));
  if (!isDesktop) return;
  const shown = await invokeRaw("shell:window_appearance", { choice: appearance }).catch(() => null);
  if (chosen === appearance && (shown === "light" || shown === "dark")) show(shown);
}

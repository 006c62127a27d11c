import { readFileSync } from "node:fs";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";

import { installAppearance, setAppearance, THEME_COLOURS, themeFor } from "./appearance";
import { createDerived } from "../derived";
import { readInitialSettings } from "./settings";
import { createWorkbenchState } from "../state";
import { fakeWorld } from "../testing/fakes";
import type { Appearance } from "../types";

const earlyScript = readFileSync(new URL("../../../public/appearance.js", import.meta.url), "utf8");

/** What the script in the page's head makes of a stored setting and the desktop's preference. */
function themeBeforeFirstPaint(stored: string | null, desktopPrefersDark: boolean) {
  const root = { dataset: {} as Record<string, string> };
  const meta = { content: "", setAttribute: (_name: string, value: string) => (meta.content = value) };
  runInNewContext(earlyScript, {
    localStorage: { getItem: (key: string) => (key === "corvane.appearance" ? stored : null) },
    matchMedia: (query: string) => ({
      matches: query === "(prefers-color-scheme: dark)" && desktopPrefersDark,
    }),
    document: { documentElement: root, querySelector: () => meta },
  });
  return { theme: root.dataset.theme, colour: meta.content };
}

function setup(stored: Record<string, string> = {}) {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  return { world, wb: { state: s, derived: createDerived(s), deps: world.deps } };
}

describe("the look of each setting on each desktop", () => {
  it.each([
    ["system", null, false, "light"],
    ["system", null, true, "dark"],
    ["light", "light", true, "light"],
    ["dark", "dark", false, "dark"],
    // anything else stored is the default
    ["system", "sepia", true, "dark"],
  ] as const)("%s (stored %s), desktop dark %s: %s", (appearance, stored, desktopDark, theme) => {
    expect(themeFor(appearance as Appearance, desktopDark)).toBe(theme);
    expect(setup(stored ? { "corvane.appearance": stored } : {}).wb.state.views.appearance.value).toBe(
      appearance,
    );
    // The page's head draws the first frame by the same rule.
    expect(themeBeforeFirstPaint(stored, desktopDark)).toEqual({ theme, colour: THEME_COLOURS[theme] });
  });
});

it("keeps the setting across starts, the default stored as nothing, and shows each choice from the start", () => {
  const { world, wb } = setup();
  const uninstall = installAppearance(wb);
  setAppearance(wb, "dark");
  expect(world.store.data.get("corvane.appearance")).toBe("dark");
  expect(setup(Object.fromEntries(world.store.data)).wb.state.views.appearance.value).toBe("dark");
  setAppearance(wb, "system");
  expect(world.store.data.has("corvane.appearance")).toBe(false);
  expect(world.host.log).toEqual(["appearance system", "appearance dark", "appearance system"]);
  uninstall();
});

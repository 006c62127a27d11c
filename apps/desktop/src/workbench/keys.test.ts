import { describe, expect, it } from "vitest";

import { ACTIONS } from "./actions";
import { ariaShortcut, platformOf, revealLabel, shortcutLabel, type KeyPlatform } from "./keys";

describe("shortcut labels", () => {
  it.each<[string, KeyPlatform, string, string]>([
    ["Mod+K", "other", "Ctrl K", "Control+K"],
    ["Mod+N", "other", "Ctrl N", "Control+N"],
    ["Mod+Shift+X", "other", "Ctrl Shift X", "Control+Shift+X"],
    ["Mod+F", "other", "Ctrl F", "Control+F"],
    ["Mod+K", "mac", "⌘K", "Meta+K"],
    ["Mod+Shift+X", "mac", "⌘⇧X", "Meta+Shift+X"],
    ["Alt+Enter", "mac", "⌥Enter", "Alt+Enter"],
    ["/", "other", "/", "/"],
    ["/", "mac", "/", "/"],
  ])("%s on %s reads %s (aria %s)", (combo, platform, label, aria) => {
    expect(shortcutLabel(combo, platform)).toBe(label);
    expect(ariaShortcut(combo, platform)).toBe(aria);
  });

  it.each<[string | undefined, string, KeyPlatform]>([
    ["linux", "MacIntel", "other"],
    ["windows", "", "other"],
    ["macos", "Linux x86_64", "mac"],
    [undefined, "MacIntel", "mac"],
    [undefined, "Win32", "other"],
  ])("host %s with browser platform %j → %s", (os, browser, platform) => {
    expect(platformOf(os, browser)).toBe(platform);
  });

  it.each<[KeyPlatform, string]>([
    ["other", "在文件管理器中显示"],
    ["mac", "在 Finder 中显示"],
  ])("on %s the reveal action reads %s", (platform, label) => {
    expect(revealLabel(platform)).toBe(label);
  });

  it("every shortcut of the action table is written with Mod, never a platform's symbol", () => {
    for (const action of ACTIONS.filter((a) => a.keys)) expect(action.keys).not.toMatch(/[⌘⇧⌥⌃]|Ctrl|Cmd/);
  });
});

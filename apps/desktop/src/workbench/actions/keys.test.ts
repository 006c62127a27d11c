import { describe, expect, it } from "vitest";

import { ACTIONS } from "./actions";
import {
  ariaShortcut,
  matchesShortcut,
  platformOf,
  revealLabel,
  shortcutLabel,
  type KeyLike,
  type KeyPlatform,
} from "./keys";

const press = (key: string, held = ""): KeyLike => ({
  key,
  ctrlKey: held.includes("ctrl"),
  metaKey: held.includes("meta"),
  shiftKey: held.includes("shift"),
});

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
    ["Mod+K Mod+Shift+K", "other", "Ctrl K", "Control+K"],
    ["Mod+K Mod+Shift+K", "mac", "⌘K", "Meta+K"],
  ])("%s on %s reads %s (aria %s)", (combo, platform, label, aria) => {
    expect(shortcutLabel(combo, platform)).toBe(label);
    expect(ariaShortcut(combo, platform)).toBe(aria);
  });

  it.each<[string, KeyLike, boolean]>([
    ["Mod+Shift+X", press("x", "ctrl shift"), true],
    ["Mod+Shift+X", press("X", "meta shift"), true],
    ["Mod+Shift+X", press("x", "ctrl"), false],
    ["Mod+Shift+X", press("x", "shift"), false],
    ["Mod+F", press("f", "ctrl"), true],
    ["Mod+F", press("F", "meta"), true],
    ["Mod+F", press("f", "ctrl shift"), false],
    ["Mod+F", press("f"), false],
    ["Mod+F", press("g", "ctrl"), false],
    ["Mod+K Mod+Shift+K", press("k", "ctrl"), true],
    ["Mod+K Mod+Shift+K", press("K", "ctrl shift"), true],
    ["Mod+Backspace", press("Backspace", "ctrl"), true],
    ["Mod+Backspace", press("Backspace", "ctrl shift"), false],
    ["Mod+Backspace", press("backspace", "ctrl"), false],
    // A character other than a letter says itself whether Shift made it ("/" is Shift+7 on a
    // German layout).
    ["/", press("/"), true],
    ["/", press("/", "shift"), true],
    ["/", press("/", "ctrl"), false],
    ["/", press("7", "shift"), false],
  ])("%s against %j → %s", (combo, key, matches) => {
    expect(matchesShortcut(combo, key)).toBe(matches);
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

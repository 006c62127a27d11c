import { describe, expect, it } from "vitest";

import { ACTIONS, matchShortcut, windowShortcut, type KeyLike } from "./actions";
import { paletteGroups, paletteNote, type PaletteHistory } from "./palette";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState, type ViewStore } from "../state";
import { fakeWorld } from "../testing/fakes";
import type { Conversation, ModelEntry } from "../types";

const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcuts", () => {
  it("are tested in their fixed order", () => {
    expect(ACTIONS.filter((a) => a.keys).map((a) => a.id)).toEqual([
      "toggle-command-mode",
      "open-palette",
      "focus-composer",
      "new-conversation",
      "find-in-thread",
      "retry-reply",
    ]);
  });

  it.each([
    [key("X", { ctrlKey: true, shiftKey: true }), true, "toggle-command-mode"],
    [key("x", { metaKey: true, shiftKey: true }), false, "toggle-command-mode"],
    [key("x", { ctrlKey: true }), false, null],
    [key("k", { ctrlKey: true }), true, "open-palette"],
    [key("K", { ctrlKey: true, shiftKey: true }), false, "open-palette"],
    [key("/"), false, "focus-composer"],
    [key("/"), true, null],
    [key("n", { metaKey: true }), false, "new-conversation"],
    [key("n", { ctrlKey: true }), true, null],
    [key("n"), false, null],
    [key("f", { ctrlKey: true }), true, "find-in-thread"],
    [key("F", { metaKey: true }), false, "find-in-thread"],
    [key("f"), false, null],
    [key("R", { ctrlKey: true, shiftKey: true }), true, "retry-reply"],
    [key("r", { ctrlKey: true }), false, null],
  ])("%j in a field %s → %s", (k, inField, id) => {
    expect(matchShortcut(k, inField)?.id ?? null).toBe(id);
  });
});

describe("the window's shortcuts", () => {
  const views = () => {
    const { deps } = fakeWorld();
    return createWorkbenchState(readInitialSettings(deps.settings, deps.serviceOrigin)).views;
  };
  const presses: [KeyLike, boolean][] = [
    [key("f", { ctrlKey: true }), false],
    [key("k", { ctrlKey: true }), true],
    [key("n", { ctrlKey: true }), false],
    [key("/"), false],
  ];

  it("act on a key that nothing before the window has handled, while no dialog is open", () => {
    const v = views();
    expect(
      presses.map(([k, inField]) => windowShortcut({ ...k, defaultPrevented: false }, inField, v)?.id),
    ).toEqual(["find-in-thread", "open-palette", "new-conversation", "focus-composer"]);
  });

  it("leave alone a key the focused surface has handled", () => {
    for (const [k, inField] of presses)
      expect(windowShortcut({ ...k, defaultPrevented: true }, inField, views())).toBeNull();
  });

  it.each<keyof ViewStore>(["palette", "modelPicker", "gatewaySettings", "projectDialog"])(
    "are off while the %s is open",
    (dialog) => {
      const v = views();
      (v[dialog] as { value: boolean }).value = true;
      for (const [k, inField] of presses)
        expect(windowShortcut({ ...k, defaultPrevented: false }, inField, v)).toBeNull();
    },
  );
});

describe("search palette", () => {
  const conversations: Conversation[] = Array.from({ length: 8 }, (_, i) => ({
    id: "c" + i,
    title: i === 7 ? "" : "会话 " + i + (i === 2 ? " Deploy" : ""),
    updated_at: 1000 - i * 60,
    messages: [],
  }));
  const models: ModelEntry[] = Array.from({ length: 10 }, (_, i) => ({
    id: "model-" + i,
    name: "Model " + i,
    vendor: i === 3 ? "" : "Vendor",
  }));

  it("an empty query shows 6 conversations, 8 models and the workspace action", () => {
    const groups = paletteGroups("  ", conversations, models, 1000);
    expect(groups.map((g) => [g.heading, g.rows.length])).toEqual([
      ["会话", 6],
      ["模型", 8],
      ["操作", 1],
    ]);
    expect(groups[0].rows[1]).toMatchObject({ label: "会话 1", hint: "1 分钟前" });
    expect(groups[1].rows[3]).toMatchObject({ label: "Model 3", hint: "model-3" });
    expect(groups[2].rows[0]).toMatchObject({ label: "选择工作区", hint: "本地目录" });
  });

  it("filters case-insensitively and hides empty groups", () => {
    const groups = paletteGroups(" DEPLOY ", conversations, models, 1000);
    expect(groups.map((g) => g.heading)).toEqual(["会话", "操作"]);
    expect(groups[0].rows.map((r) => r.id)).toEqual(["c2"]);
    expect(paletteGroups("vendor", conversations, models, 1000)[0].rows).toHaveLength(8);
  });

  it.each([
    ["重试", ["pick-workspace", "retry-reply"]],
    ["分支", ["pick-workspace", "fork-conversation"]],
    ["上一条", ["pick-workspace", "edit-last-message", "retry-reply", "copy-last-reply"]],
  ])("the query %s lists the message actions it names", (query, ids) => {
    const actions = paletteGroups(query, conversations, models, 1000).find((g) => g.heading === "操作");
    expect(actions?.rows.map((r) => r.id)).toEqual(ids);
  });

  describe("with the engine's history", () => {
    // "s1" is open as the tab "会话 1"; "s9" is only in the history.
    const history: PaletteHistory = {
      entries: [
        { session: "s1", title: "会话 1", updated: 900 },
        { session: "s9", title: "旧的讨论", updated: 500 },
      ],
      texts: {},
      openSessions: new Set(["s1"]),
      sessionOf: { c1: "s1" },
    };
    it.each([
      { query: "", listed: ["c0", "c2", "c3", "c4", "c5", "c6", "s1", "s9"], note: null },
      { query: "会话 1", listed: ["c1"], note: null },
      { query: "讨论", listed: ["s9"], note: null },
      { query: "zzz", listed: [], note: "没有匹配的会话" },
      { query: " vendor ", listed: [], note: "没有匹配的会话" },
    ])("$query lists each conversation once: $listed", ({ query, listed, note }) => {
      const groups = paletteGroups(query, conversations, models, 1000, history);
      const rows = groups
        .filter((g) => g.heading === "会话" || g.heading === "最近会话")
        .flatMap((g) => g.rows);
      expect(rows.map((r) => r.id)).toEqual(listed);
      expect(paletteNote(query, groups)).toBe(note);
    });
  });
});

import { describe, expect, it } from "vitest";

import type { ActionContext } from "../actions/actions";
import { harness } from "../turns/test-kit";
import {
  appendContextPath,
  chooseEffort,
  composerKey,
  effortLabel,
  inputComposer,
  isComposingKey,
  moveHighlight,
  slashMatches,
  slashQuery,
} from "./composer";

function context() {
  const h = harness();
  const written: string[] = [];
  h.k.wb.deps.settings = {
    read: () => "",
    write: (key, value) => written.push(key + "=" + value),
    onWriteFailure: () => () => {},
  };
  const log: string[] = [];
  const ctx: ActionContext = {
    wb: h.k.wb,
    focusComposer: () => log.push("focus"),
    newConversation: () => log.push("new"),
    compact: () => log.push("compact"),
    exportConversation: () => log.push("export"),
  };
  const press = (key: string, shiftKey = false) =>
    composerKey(ctx, { key, shiftKey, isComposing: false }, () => log.push("send"));
  return { wb: h.k.wb, ctx, log, written, press };
}

describe("slash menu", () => {
  it.each([
    ["/", "normal", ""],
    ["/EX", "normal", "ex"],
    ["/export ", "normal", null],
    ["/export x", "normal", null],
    ["hello /x", "normal", null],
    ["/ex", "command", null],
  ] as const)("query of %j in %s mode is %j", (text, mode, query) => {
    expect(slashQuery(text, mode)).toBe(query);
  });

  it.each([
    ["", 9],
    // "context" holds "ex" too
    ["ex", ["context", "extensions", "export"]],
    ["会话", ["compact", "export"]],
    ["zzz", []],
  ] as const)("matches for %j", (query, expected) => {
    const names = slashMatches(query).map((c) => c.slash.name);
    if (typeof expected === "number") expect(names).toHaveLength(expected);
    else expect(names).toEqual(expected);
  });

  it.each([
    [0, -1, 2, 1],
    [1, 1, 2, 0],
    [3, 1, 9, 4],
    [0, 1, 0, 0],
  ])("highlight %i moved by %i over %i rows → %i", (index, delta, count, expected) => {
    expect(moveHighlight(index, delta, count)).toBe(expected);
  });

  it("Up on the first row wraps, Tab completes and hides the menu, Enter runs the highlighted command", () => {
    const { wb, press, log } = context();
    inputComposer(wb, "/");
    inputComposer(wb, "/e");
    inputComposer(wb, "/ex");
    expect(press("ArrowUp")).toBe(true);
    expect(wb.state.views.slashHighlight.value).toBe(2);
    press("Tab");
    expect(wb.state.conversation.composerText.value).toBe("/export ");
    expect(slashQuery(wb.state.conversation.composerText.value, "normal")).toBeNull();

    inputComposer(wb, "/ex");
    expect(wb.state.views.slashHighlight.value).toBe(0);
    press("ArrowDown");
    press("ArrowDown");
    expect(press("Enter")).toBe(true);
    expect(log).toEqual(["focus", "export"]);
    expect(wb.state.conversation.composerText.value).toBe("");
    expect(wb.state.views.slashHighlight.value).toBe(0);
  });

  it("Escape clears the text; a slash command with its own step performs it", () => {
    const { wb, press } = context();
    inputComposer(wb, "/rev");
    press("Escape");
    expect(wb.state.conversation.composerText.value).toBe("");
    inputComposer(wb, "/rev");
    press("Enter");
    expect(wb.state.views.sidePanel.value).toBe("review");
    inputComposer(wb, "/shell");
    press("Enter");
    expect(wb.state.conversation.composerMode.value).toBe("command");
  });
});

describe("composer keys and command mode", () => {
  it("'!' enters command mode only from an empty normal composer; Escape leaves it", () => {
    const { wb, press } = context();
    inputComposer(wb, "a");
    inputComposer(wb, "a!");
    expect(wb.state.conversation.composerMode.value).toBe("normal");
    inputComposer(wb, "");
    inputComposer(wb, "!");
    expect(wb.state.conversation.composerMode.value).toBe("command");
    expect(wb.state.conversation.composerText.value).toBe("");
    inputComposer(wb, "!");
    expect(wb.state.conversation.composerText.value).toBe("!");
    press("Escape");
    expect(wb.state.conversation.composerMode.value).toBe("normal");
  });

  it("Enter sends, Shift+Enter and composing Enter do not", () => {
    const { ctx, press, log } = context();
    expect(press("Enter", true)).toBe(false);
    expect(
      composerKey(ctx, { key: "Enter", shiftKey: false, isComposing: true }, () => log.push("send")),
    ).toBe(false);
    expect(press("Enter")).toBe(true);
    expect(log).toEqual(["send"]);
  });

  it("Up edits the last message only from an empty normal composer, and only when it can", () => {
    const { ctx, press, log, wb } = context();
    let editable = true;
    ctx.messages = {
      editLast: () => (log.push("edit"), editable),
      retryLast: () => {},
      forkLast: () => {},
      copyLastReply: () => {},
    };
    expect(press("ArrowUp")).toBe(true);
    editable = false;
    // Nothing to edit: the key stays the text area's own.
    expect(press("ArrowUp")).toBe(false);
    wb.state.conversation.composerText.value = "draft";
    expect(press("ArrowUp")).toBe(false);
    wb.state.conversation.composerText.value = "";
    wb.state.conversation.composerMode.value = "command";
    expect(press("ArrowUp")).toBe(false);
    expect(log).toEqual(["edit", "edit"]);
  });
});

describe("composing with an input method", () => {
  // While an input method composes, its keys pick candidates: none of them is ours.
  it.each([
    ["slash menu", "/ex", "normal", "ArrowDown"],
    ["slash menu", "/ex", "normal", "ArrowUp"],
    ["slash menu", "/ex", "normal", "Tab"],
    ["slash menu", "/ex", "normal", "Enter"],
    ["slash menu", "/ex", "normal", "Escape"],
    ["command mode", "ls", "command", "Escape"],
    ["command mode", "ls", "command", "Enter"],
  ] as const)("the %s ignores %s … %s", (_area, text, mode, key) => {
    const { wb, ctx, log } = context();
    wb.state.conversation.composerMode.value = mode;
    inputComposer(wb, text);
    const consumed = composerKey(ctx, { key, shiftKey: false, isComposing: true }, () => log.push("send"));
    expect(consumed).toBe(false);
    expect(wb.state.conversation.composerText.value).toBe(text);
    expect(wb.state.conversation.composerMode.value).toBe(mode);
    expect(wb.state.views.slashHighlight.value).toBe(0);
    expect(log).toEqual([]);
  });

  it.each([
    [{ isComposing: true, keyCode: 13 }, true],
    // WebKit ends the composition before the key that commits it, which then carries keyCode 229.
    [{ isComposing: false, keyCode: 229 }, true],
    [{ isComposing: false, keyCode: 13 }, false],
  ])("a key %j belongs to the input method: %s", (event, composing) => {
    expect(isComposingKey(event)).toBe(composing);
  });
});

describe("chips and attach", () => {
  it.each([
    ["default", "Default"],
    ["low", "Low"],
    ["high", "High"],
  ] as const)("effort %s is shown as %s", (effort, label) => expect(effortLabel(effort)).toBe(label));

  it("choosing an effort stores it and closes the menu", () => {
    const { wb, written } = context();
    wb.state.views.effortMenu.value = true;
    chooseEffort(wb, "high");
    expect(wb.state.engine.effort.value).toBe("high");
    expect(wb.state.views.effortMenu.value).toBe(false);
    expect(written).toEqual(["corvane.effort=high"]);
  });

  it.each([
    ["", "/w/a.ts", "@/w/a.ts"],
    ["look at", "/w/a.ts", "look at @/w/a.ts"],
  ])("context file into %j", (text, path, expected) => expect(appendContextPath(text, path)).toBe(expected));
});

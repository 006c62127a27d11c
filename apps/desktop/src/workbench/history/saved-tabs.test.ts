import { describe, expect, it } from "vitest";

import { readSavedTabs, UNREADABLE_TABS, writeSavedTabs, type SavedTab } from "./saved-tabs";

const TAB: SavedTab = {
  id: "local-a",
  title: "修复登录",
  workspace: "/w",
  session: "ses_1",
  model: "deepseek-v4-pro",
  effort: "high",
  agent: "plan",
};

describe("saved tab list", () => {
  it("reads back what it wrote, open tab included", () => {
    const second = { ...TAB, id: "local-b", session: "" };
    const saved = { account: "u-1", open: "local-b", tabs: [TAB, second] };
    expect(readSavedTabs(writeSavedTabs(saved))).toEqual({ tabs: saved, notice: null });
  });

  it.each([
    ["missing", "", null],
    ["not JSON", "{tabs:", UNREADABLE_TABS],
    ["old format: a bare array", JSON.stringify([TAB]), UNREADABLE_TABS],
    ["other format number", JSON.stringify({ format: 2, tabs: [TAB] }), UNREADABLE_TABS],
    ["tabs not a list", JSON.stringify({ format: 1, tabs: "x" }), UNREADABLE_TABS],
    ["null", "null", UNREADABLE_TABS],
  ])("%s: nothing restored", (_name, text, notice) => {
    expect(readSavedTabs(text)).toEqual({ tabs: null, notice });
  });

  it("drops entries without an id, defaults odd fields and falls back to the first tab", () => {
    const text = JSON.stringify({
      format: 1,
      open: "local-gone",
      tabs: [{ title: "no id" }, { id: "local-x", title: 5, effort: "medium", agent: "Plan", session: null }],
    });
    expect(readSavedTabs(text).tabs).toEqual({
      account: "",
      open: "local-x",
      tabs: [
        {
          id: "local-x",
          title: "",
          workspace: "",
          session: "",
          model: "",
          effort: "default",
          agent: "build",
        },
      ],
    });
  });
});

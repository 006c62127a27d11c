import { describe, expect, it } from "vitest";

import { harness } from "../turns/test-kit";
import type { ThreadMessage } from "../types";
import { activeMarks, closeFind, findCount, findMatches, openFind, setFindQuery, stepFind } from "./find";

const msg = (id: string, text: string, extra: Partial<ThreadMessage> = {}): ThreadMessage => ({
  id,
  role: "assistant",
  text,
  created_at: 1,
  ...extra,
});

const THREAD = [
  msg("u-1", "部署 Deploy 两次 deploy", { role: "user" }),
  msg("sh-1", "deploy.log", {
    commandRun: { command: "cat deploy.log", code: 0, stdout: "deploy", stderr: "" },
  }),
  msg("a-1", "已经 DEPLOY 完成"),
];

describe("find in the thread", () => {
  it("counts every occurrence, command blocks left out", () => {
    expect(findMatches(THREAD, " deploy ")).toEqual([
      { messageId: "u-1", occurrence: 0 },
      { messageId: "u-1", occurrence: 1 },
      { messageId: "a-1", occurrence: 0 },
    ]);
    expect(findMatches(THREAD, "部署").map((m) => m.messageId)).toEqual(["u-1"]);
    expect(findMatches(THREAD, "  ")).toEqual([]);
  });

  it.each([
    [0, 12, "1/12"],
    [2, 12, "3/12"],
    [5, 3, "3/3"],
    [0, 0, "0/0"],
  ])("index %i of %i reads %s", (index, total, text) => {
    expect(findCount(index, total)).toBe(text);
  });

  it("steps forward and back with wrap-around and marks the current occurrence", () => {
    const { k } = harness();
    const { state } = k.wb;
    state.conversation.thread.value = THREAD;
    openFind(state);
    setFindQuery(state, "deploy");
    expect(activeMarks(state)?.current).toEqual({ messageId: "u-1", occurrence: 0 });
    stepFind(state, -1);
    expect(activeMarks(state)?.current).toEqual({ messageId: "a-1", occurrence: 0 });
    stepFind(state, 1);
    stepFind(state, 1);
    expect(activeMarks(state)?.current).toEqual({ messageId: "u-1", occurrence: 1 });
    closeFind(state);
    expect(activeMarks(state)).toBeNull();
  });

  it("a search hit marks its words in the conversation it opened", () => {
    const { k } = harness();
    const { state } = k.wb;
    state.conversation.openId.value = "local-a";
    state.conversation.thread.value = THREAD;
    state.history.focus.value = { conversationId: "local-a", messageId: "a-1", query: "deploy" };
    expect(activeMarks(state)).toEqual({ query: "deploy", current: { messageId: "a-1", occurrence: 0 } });
    state.conversation.openId.value = "local-b";
    expect(activeMarks(state)).toBeNull();
  });
});

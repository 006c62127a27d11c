import { describe, expect, it } from "vitest";

import type { EngineMessage } from "../../engine/types";
import { newConversation } from "../turns/conversations";
import { send } from "../turns/send";
import { CONNECTION, harness, settle, signedInAs } from "../turns/test-kit";
import { deleteHistoryEntry, loadHistory, openHistoryEntry, renameHistoryEntry } from "./list";
import { claimSession, ownedSessions } from "./owned";
import { loadSearchTexts } from "./search-texts";

const messages = (text: string): EngineMessage[] => [
  { info: { id: "msg_u", role: "user", time: { created: 1000 } }, parts: [{ type: "text", text: "问" }] },
  { info: { id: "msg_a", role: "assistant", time: { created: 2000 } }, parts: [{ type: "text", text }] },
];

function setup() {
  const h = harness();
  const { state } = h.k.wb;
  state.engine.connection.value = CONNECTION;
  state.workspace.workspace.value = "/w";
  h.engine.sessions = [
    { id: "ses_new", title: "新的", time: { created: 1, updated: 9_000 } },
    { id: "ses_old", title: "旧的", time: { created: 1, updated: 3_000 } },
    { id: "ses_theirs", title: "别人的", time: { created: 1, updated: 5_000 } },
  ];
  h.engine.messages = { ses_new: messages("部署好了"), ses_old: messages("old reply") };
  signedInAs(h, "u-a");
  for (const id of ["ses_new", "ses_old"]) claimSession(h.k.wb.deps.settings, "u-a", id);
  return { h, s: state };
}

describe("history list", () => {
  it("lists the account's own sessions of the workspace and opens one in a new tab with its thread", async () => {
    const { h, s } = setup();
    await loadHistory(h.k);
    expect(s.history.entries.value).toEqual([
      { session: "ses_new", title: "新的", updated: 9 },
      { session: "ses_old", title: "旧的", updated: 3 },
    ]);
    openHistoryEntry(h.k, "ses_old", { messageId: "a-msg_a", query: "old" });
    const id = s.conversation.openId.value!;
    expect(s.conversation.conversations.value[0]).toMatchObject({ id, title: "旧的", session: "ses_old" });
    expect(s.conversation.engineSessions.value[id]).toBe("ses_old");
    await settle();
    expect(s.conversation.thread.value.map((m) => m.text)).toEqual(["问", "old reply"]);
    expect(s.history.focus.value).toEqual({ conversationId: id, messageId: "a-msg_a", query: "old" });

    // opening it again focuses the same tab, and reads nothing again
    const reads = () => h.engine.calls.filter((c) => c.startsWith("listMessages")).length;
    const before = reads();
    newConversation(h.k);
    openHistoryEntry(h.k, "ses_old");
    await settle();
    expect(s.conversation.openId.value).toBe(id);
    expect(s.conversation.conversations.value).toHaveLength(2);
    expect(reads()).toBe(before);
  });

  it("renames in the engine, in the list and on the open tab", async () => {
    const { h, s } = setup();
    await loadHistory(h.k);
    openHistoryEntry(h.k, "ses_new");
    await renameHistoryEntry(h.k, "ses_new", "  上线计划 ");
    expect(h.engine.calls).toContain("renameSession ses_new 上线计划");
    expect(s.history.entries.value[0].title).toBe("上线计划");
    expect(s.conversation.conversations.value[0].title).toBe("上线计划");
  });

  it("deletes in the engine and closes the session's tab", async () => {
    const { h, s } = setup();
    await loadHistory(h.k);
    await loadSearchTexts(h.k);
    openHistoryEntry(h.k, "ses_new");
    await deleteHistoryEntry(h.k, "ses_new");
    expect(h.engine.calls).toContain("deleteSession ses_new");
    expect(s.history.entries.value.map((e) => e.session)).toEqual(["ses_old"]);
    expect(s.conversation.conversations.value).toEqual([]);
    expect(s.history.texts.value.ses_new).toBeUndefined();
    expect([...ownedSessions(h.k.wb.deps.settings, "u-a")]).toEqual(["ses_old"]);
  });

  it("a failure shows in the list and changes nothing", async () => {
    const { h, s } = setup();
    await loadHistory(h.k);
    h.engine.down = new Error("内核请求失败（HTTP 500）");
    await deleteHistoryEntry(h.k, "ses_old");
    await renameHistoryEntry(h.k, "ses_old", "x");
    expect(s.history.error.value).toBe("内核请求失败（HTTP 500）");
    expect(s.history.entries.value.map((e) => e.title)).toEqual(["新的", "旧的"]);
  });

  it("reads message texts for search once per session change", async () => {
    const { h, s } = setup();
    await loadHistory(h.k);
    await loadSearchTexts(h.k);
    await loadSearchTexts(h.k);
    expect(h.engine.calls.filter((c) => c.startsWith("listMessages"))).toHaveLength(2);
    expect(s.history.texts.value.ses_new.messages.map((m) => m.text)).toEqual(["问", "部署好了"]);

    h.engine.sessions[1] = { ...h.engine.sessions[1], time: { updated: 20_000 } };
    await loadHistory(h.k);
    await loadSearchTexts(h.k);
    expect(h.engine.calls.filter((c) => c === "listMessages ses_old /w")).toHaveLength(2);
  });

  it("shows each account the sessions its turns made, and none of another's", async () => {
    const { h, s } = setup();
    signedInAs(h, "u-b");
    s.conversation.composerText.value = "b's question";
    const turn = send(h.k);
    await settle();
    h.engine.prompt.resolve({ text: "answer", tools: 0, tokens: 1 });
    await turn;
    h.engine.sessions.push({ id: "ses_1", title: "b's question", time: { created: 1, updated: 1_000 } });
    const listed = async (account: string) => {
      signedInAs(h, account);
      await loadHistory(h.k);
      return s.history.entries.value.map((e) => e.session);
    };
    expect(await listed("u-b")).toEqual(["ses_1"]);
    expect(await listed("u-a")).toEqual(["ses_new", "ses_old"]);
    expect(await listed("u-c")).toEqual([]);

    // a list that answers after the account changed is not shown to the next one
    signedInAs(h, "u-a");
    const late = loadHistory(h.k);
    signedInAs(h, "u-c");
    await late;
    expect(s.history.entries.value).toEqual([]);
  });
});

import { describe, expect, it } from "vitest";

import type { EngineMessage } from "../../engine/types";
import { newConversation, openConversation } from "../turns/conversations";
import { CONNECTION, harness, settle, signedInAs, type Harness } from "../turns/test-kit";
import { turnRows } from "../turns/undo-offers";
import { installHistory, retryRestore, SESSION_GONE } from "./restore";
import { readSavedTabs, TABS_KEY, UNREADABLE_TABS, writeSavedTabs, type SavedTab } from "./saved-tabs";

const tab = (id: string, session: string, workspace = "/w"): SavedTab => ({
  id,
  title: "title " + id,
  workspace,
  session,
  model: "m",
  effort: "default",
  agent: "build",
});

const exchange = (n: string): EngineMessage[] => [
  {
    info: { id: "msg_u" + n, role: "user", time: { created: 1000 } },
    parts: [{ type: "text", text: "问题 " + n }],
  },
  {
    info: { id: "msg_a" + n, role: "assistant", time: { created: 2000 } },
    parts: [{ type: "text", text: "回答 " + n }],
  },
];

function start(saved: string | null, opts: { preview?: boolean; workspace?: string } = {}) {
  const h = harness();
  const { state } = h.k.wb;
  if (saved !== null) h.storage.set(TABS_KEY, saved);
  state.workspace.workspace.value = opts.workspace ?? "/w";
  state.account.previewMode.value = Boolean(opts.preview);
  signedInAs(h, "u-a");
  const uninstall = installHistory(h.k);
  state.account.signIn.value = "ready";
  return { h, s: state, uninstall };
}

const texts = (h: Harness) => h.k.wb.state.conversation.thread.value.map((m) => m.text);

describe("restoring tabs", () => {
  it("shows the tabs at once, then fills the threads when the engine answers", async () => {
    const saved = writeSavedTabs({
      account: "u-a",
      open: "local-b",
      tabs: [
        tab("local-a", "ses_a"),
        tab("local-b", "ses_b"),
        tab("local-c", ""),
        tab("local-d", "ses_d", "/other"),
      ],
    });
    const { h, s } = start(saved);
    h.engine.messages = { ses_a: exchange("a"), ses_b: exchange("b"), ses_d: exchange("d") };

    expect(s.conversation.conversations.value.map((c) => c.title)).toEqual([
      "title local-a",
      "title local-b",
      "title local-c",
      "title local-d",
    ]);
    expect(s.conversation.openId.value).toBe("local-b");
    expect(s.history.restoring.value).toEqual({
      "local-a": "loading",
      "local-b": "loading",
      "local-d": "loading",
    });
    // a session of another workspace is read from there but not continued here
    expect(s.conversation.engineSessions.value).toEqual({ "local-a": "ses_a", "local-b": "ses_b" });

    s.engine.connection.value = CONNECTION;
    await settle();
    expect(h.engine.calls.filter((c) => c.startsWith("listMessages"))[0]).toBe("listMessages ses_b /w");
    expect(h.engine.calls).toContain("listMessages ses_d /other");
    expect(texts(h)).toEqual(["问题 b", "回答 b"]);
    const record = s.conversation.conversations.value.find((c) => c.id === "local-a")!;
    expect(record.messages.map((m) => m.text)).toEqual(["问题 a", "回答 a"]);
    expect(s.history.restoring.value).toEqual({});
  });

  it("undo and restore of the latest turns come back from the engine's revert and the host's snapshots", async () => {
    const { h, s } = start(
      writeSavedTabs({
        account: "u-a",
        open: "local-a",
        tabs: [tab("local-a", "ses_a"), tab("local-b", "ses_b")],
      }),
    );
    h.engine.messages = {
      ses_a: [...exchange("1"), ...exchange("2"), ...exchange("3")],
      ses_b: exchange("b"),
    };
    h.engine.sessionCost = { revert: { messageID: "msg_u2" } };
    const change = { status: "modified" as const, added: 1, removed: 1, changed_since: false };
    h.turnFiles.files = { msg_u1: [{ path: "a", ...change }], msg_u2: [{ path: "b", ...change }] };
    s.engine.connection.value = CONNECTION;
    await settle();
    await settle();
    const thread = s.conversation.thread.value;
    expect(thread.map((m) => [m.text, Boolean(m.undone), m.changedFiles])).toEqual([
      ["问题 1", false, 1],
      ["回答 1", false, undefined],
      ["问题 2", true, 1],
      ["回答 2", true, undefined],
      // no snapshots kept for this turn: no row
      ["问题 3", true, 0],
      ["回答 3", true, undefined],
    ]);
    expect([...turnRows(thread).values()].map((r) => r.offer)).toEqual([
      { kind: "undo", keys: ["msg_u1"] },
      { kind: "restore", keys: ["msg_u2"], next: "msg_u3" },
    ]);
    // A tab in the background reads its turns' files when it is opened, once.
    const read = () => h.turnFiles.calls.map((c) => c.split(" ")[2]);
    expect(read()).toEqual(["msg_u1", "msg_u2", "msg_u3"]);
    openConversation(h.k, "local-b");
    openConversation(h.k, "local-a");
    openConversation(h.k, "local-b");
    await settle();
    expect(read()).toEqual(["msg_u1", "msg_u2", "msg_u3", "msg_ub"]);
  });

  it("a session the engine no longer has comes back empty with a notice", async () => {
    const { h, s } = start(
      writeSavedTabs({ account: "u-a", open: "local-a", tabs: [tab("local-a", "ses_gone")] }),
    );
    s.engine.connection.value = CONNECTION;
    await settle();
    expect(texts(h)).toEqual([SESSION_GONE]);
    expect(s.conversation.engineSessions.value).toEqual({});
    expect(s.conversation.conversations.value[0].session).toBeUndefined();
    expect(s.history.restoring.value).toEqual({});
  });

  it("an engine that does not answer leaves a retry and keeps what was saved", async () => {
    const saved = writeSavedTabs({ account: "u-a", open: "local-a", tabs: [tab("local-a", "ses_a")] });
    const { h, s } = start(saved);
    h.fireTimers(); // no engine in time
    expect(s.history.restoring.value).toEqual({ "local-a": "failed" });

    h.engine.down = new Error("connect ECONNREFUSED");
    s.engine.connection.value = CONNECTION;
    await settle();
    expect(s.history.restoring.value).toEqual({ "local-a": "failed" });
    expect(readSavedTabs(h.storage.get(TABS_KEY)!).tabs?.tabs[0].session).toBe("ses_a");

    h.engine.down = null;
    h.engine.messages = { ses_a: exchange("a") };
    retryRestore(h.k, "local-a");
    expect(s.history.restoring.value).toEqual({ "local-a": "loading" });
    await settle();
    expect(texts(h)).toEqual(["问题 a", "回答 a"]);
    expect(s.history.restoring.value).toEqual({});
  });

  it.each([
    ["corrupt", "{oops", UNREADABLE_TABS],
    ["old format", JSON.stringify([{ id: "local-a" }]), UNREADABLE_TABS],
    ["missing", null, null],
  ])("a %s saved list restores nothing", (_name, saved, notice) => {
    const { s } = start(saved);
    expect(s.conversation.conversations.value).toEqual([]);
    expect(s.views.errorBar.value).toBe(notice);
  });

  // A list written before lists named their account reads as owned by none.
  it.each([
    ["another account's", "u-b"],
    ["an unowned", ""],
  ])("%s saved list is dropped unseen", (_name, account) => {
    const { h, s } = start(writeSavedTabs({ account, open: "local-a", tabs: [tab("local-a", "ses_a")] }));
    expect(s.conversation.conversations.value).toEqual([]);
    expect(s.views.errorBar.value).toBeNull();
    expect(h.storage.has(TABS_KEY)).toBe(false);
  });

  it("the preview restores and saves nothing", () => {
    const saved = writeSavedTabs({ account: "u-a", open: "local-a", tabs: [tab("local-a", "ses_a")] });
    const { h, s } = start(saved, { preview: true });
    expect(s.conversation.conversations.value).toEqual([]);
    newConversation(h.k);
    expect(h.storage.get(TABS_KEY)).toBe(saved);
  });

  it("saves the tabs whenever they change, without their messages", () => {
    const { h, s } = start(null);
    newConversation(h.k);
    const id = s.conversation.openId.value!;
    s.conversation.engineSessions.value = { [id]: "ses_new" };
    s.conversation.thread.value = [{ id: "u-1", role: "user", text: "secret body", created_at: 1 }];
    const stored = h.storage.get(TABS_KEY)!;
    expect(stored).not.toContain("secret body");
    expect(readSavedTabs(stored).tabs).toEqual({
      account: "u-a",
      open: id,
      tabs: [{ ...tab(id, "ses_new"), title: "新的对话", model: "deepseek-v4-pro" }],
    });
  });
});

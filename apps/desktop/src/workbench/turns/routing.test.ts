import { describe, expect, it } from "vitest";

import { turnStateOf } from "../turn-state";
import type { PermissionRequest } from "./labels";
import type { SendResult } from "./ports";
import { newConversation } from "./conversations";
import { routeSession, type Route } from "./routing";
import { send } from "./send";
import { CONNECTION, deferred, harness, settle } from "./test-kit";

// Two conversations own ses_a and ses_b. Subagents ask from child sessions, and a subagent's own
// subagent from a grandchild.
const owners = new Map([
  ["ses_a", "c1"],
  ["ses_b", "c2"],
]);
const parents = new Map<string, string | null>([
  ["child_a", "ses_a"],
  ["grand_a", "child_a"],
  ["child_b", "ses_b"],
  ["ses_gone", null],
  ["child_gone", "ses_gone"],
  ["loop_1", "loop_2"],
  ["loop_2", "loop_1"],
]);

describe("routing requests to conversations", () => {
  it.each<[string, string, unknown, Route]>([
    ["permission", "the conversation's own session", "ses_a", "c1"],
    ["question", "the other conversation's session", "ses_b", "c2"],
    ["permission", "a subagent's child session", "child_a", "c1"],
    ["question", "a subagent's child session", "child_b", "c2"],
    ["permission", "a subagent's subagent", "grand_a", "c1"],
    ["question", "a session no open conversation owns", "ses_gone", null],
    ["permission", "a child of a session nobody owns", "child_gone", null],
    ["permission", "a session not seen yet", "ses_new", "unknown"],
    ["question", "a child whose parent is not known yet", "child_new", "unknown"],
    ["permission", "parents that loop", "loop_1", null],
    ["permission", "no session named", undefined, null],
  ])("a %s from %s", (_kind, _from, session, reached) => {
    expect(routeSession(session, owners, parents)).toBe(reached);
  });

  it("two running turns each show the requests of their own session and its subagents, read from the engine", async () => {
    const h = harness();
    const { state } = h.k.wb;
    state.engine.connection.value = CONNECTION;
    state.workspace.workspace.value = "/w";
    const start = async (session: string) => {
      h.engine.nextSessions.push(session);
      h.engine.turns.set(session, { prompt: deferred<SendResult>() });
      newConversation(h.k);
      const id = state.conversation.openId.value!;
      state.conversation.composerText.value = "go " + session;
      const done = send(h.k);
      await settle();
      return { id, done, own: h.engine.turns.get(session)! };
    };
    const a = await start("ses_a");
    const b = await start("ses_b");
    h.engine.sessionRecords = {
      sub_a: { id: "sub_a", parentID: "ses_a" },
      sub_sub: { id: "sub_sub", parentID: "sub_a" },
    };
    // Both turns poll the same folder and get every request in it.
    const asked = (id: string, sessionID: string) =>
      ({ id, sessionID, permission: "bash" }) as PermissionRequest;
    const list = [
      asked("p_a", "ses_a"),
      asked("p_b", "ses_b"),
      asked("p_sub", "sub_a"),
      asked("p_deep", "sub_sub"),
    ];
    const poll = async () => {
      a.own.onPermissions?.(list);
      b.own.onPermissions?.(list);
      await settle();
    };
    const shown = (id: string) =>
      (turnStateOf(state, id).pendingPermissions.value as PermissionRequest[]).map((r) => r.id);
    await poll();
    expect([shown(a.id), shown(b.id)]).toEqual([["p_a"], ["p_b"]]);
    // Each poll reads one more generation of unknown parents, once.
    await poll();
    await poll();
    expect([shown(a.id), shown(b.id)]).toEqual([["p_a", "p_sub", "p_deep"], ["p_b"]]);
    expect(h.engine.calls.filter((c) => c === "getSession sub_a" || c === "getSession sub_sub")).toEqual([
      "getSession sub_a",
      "getSession sub_sub",
    ]);
    for (const t of [a, b]) t.own.prompt!.resolve({ text: "", tools: 0, tokens: 0 });
    await Promise.all([a.done, b.done]);
  });
});

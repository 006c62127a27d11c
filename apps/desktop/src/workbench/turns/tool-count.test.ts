// The "N tools" of a reply, from turns the real engine ran with the built-in model: the same while
// the turn streams, once it has ended and when the thread is rebuilt after a restart.
import { describe, expect, it } from "vitest";

import recorded from "../../engine/fixtures/recorded-turns.json";
import { summarizeAnswer } from "../../engine/prompt";
import { TurnDispatcher } from "../../engine/stream/turn-dispatcher";
import type { EngineMessage } from "../../engine/types";
import { threadFromEngine } from "../history/rebuild";
import { send } from "./send";
import { CONNECTION, harness, settle, openTurn } from "./test-kit";

type Turn = (typeof recorded)[keyof typeof recorded];

describe("the tool count of a turn", () => {
  it.each<[string, Turn, number]>([
    // Its part goes pending, running, completed; the answer is the step after it, with no tool.
    ["one write", recorded.write, 1],
    ["a read and a command in one step", recorded.readrun, 2],
    ["a grep called by name, which fails", recorded.grep, 1],
  ])("%s: live, final and restored", async (_name, turn, count) => {
    const h = harness();
    h.k.wb.state.engine.connection.value = CONNECTION;
    h.k.wb.state.workspace.workspace.value = "/w";
    h.k.wb.state.conversation.composerText.value = "go";
    const done = send(h.k);
    await settle();

    const dispatcher = new TurnDispatcher(turn.sessionID, h.engine.callbacks);
    for (const event of turn.events) dispatcher.dispatch(event);
    dispatcher.flush();
    h.paint();
    const live = openTurn(h).live.value?.tools;

    const messages = turn.messages as EngineMessage[];
    h.engine.prompt.resolve(summarizeAnswer(messages[messages.length - 1]));
    await done;
    const thread = h.k.wb.state.conversation.thread.value;
    const final = thread[thread.length - 1].tools;

    const restored = threadFromEngine(messages).map((m) => m.tools);
    expect({ live, final, restored }).toEqual({ live: count, final: count, restored: [undefined, count] });
  });
});

describe("the rows of a turn", () => {
  const shown = (calls: readonly { id: string; status: string }[] | undefined) =>
    (calls ?? []).map((c) => c.id + " " + c.status);

  it.each<[string, Turn, boolean]>([
    ["one write, streamed whole", recorded.write, false],
    ["a read and a command, the stream ending before their last updates", recorded.readrun, true],
    ["a failed grep, the stream ending before its last update", recorded.grep, true],
  ])("%s: the reply ends with the calls the restored thread shows", async (_name, turn, cut) => {
    const h = harness();
    h.k.wb.state.engine.connection.value = CONNECTION;
    h.k.wb.state.workspace.workspace.value = "/w";
    h.k.wb.state.conversation.composerText.value = "go";
    const messages = turn.messages as EngineMessage[];
    h.engine.messages["ses_1"] = messages;
    const done = send(h.k);
    await settle();

    const dispatcher = new TurnDispatcher(turn.sessionID, h.engine.callbacks);
    // Cut: the stream stops at the first call's first "running" update.
    const stop = cut
      ? turn.events.findIndex(
          (e) =>
            (e.properties as { part?: { state?: { status?: string } } }).part?.state?.status === "running",
        )
      : turn.events.length;
    for (const event of turn.events.slice(0, stop + 1)) dispatcher.dispatch(event);
    dispatcher.flush();
    h.paint();

    h.engine.prompt.resolve(summarizeAnswer(messages[messages.length - 1]));
    await done;
    await settle();
    const thread = h.k.wb.state.conversation.thread.value;
    const restored = threadFromEngine(messages).flatMap((m) => m.calls ?? []);
    expect(shown(thread[thread.length - 1].calls)).toEqual(shown(restored));
  });
});

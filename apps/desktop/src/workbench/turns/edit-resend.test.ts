import { describe, expect, it } from "vitest";

import type { TurnFileChange } from "../../host/commands";
import type { EngineMessage } from "../../engine/types";
import type { ThreadMessage } from "../types";
import { confirmEdit, restoreRewind, startEdit, setEditText, submitEdit } from "./edit-resend";
import { forkPoint } from "./fork";
import { messageOffers } from "./message-offers";
import { filesSince, lastEditable, rewindPlan } from "./rewind-plan";
import { send } from "./send";
import { CONNECTION, deferred, harness, settle, type Harness } from "./test-kit";

const file = (path: string): TurnFileChange => ({
  path,
  status: "modified",
  added: 1,
  removed: 0,
  changed_since: false,
});

const thread = (h: Harness) => h.k.wb.state.conversation.thread.value;
const record = (h: Harness) => h.k.wb.state.conversation.conversations.value[0];

async function turn(h: Harness, prompt: string, files: TurnFileChange[]): Promise<string> {
  const { state } = h.k.wb;
  state.engine.connection.value = CONNECTION;
  state.workspace.workspace.value = "/w";
  h.engine.prompt = deferred();
  state.conversation.composerText.value = prompt;
  const done = send(h.k);
  await settle();
  const key = thread(h)
    .filter((m) => m.role === "user")
    .pop()!
    .id.slice(2);
  h.turnFiles.files[key] = files;
  h.engine.prompt.resolve({ text: "done: " + prompt, tools: 0, tokens: 1 });
  await done;
  return key;
}

const user = (id: string, extra: Partial<ThreadMessage> = {}): ThreadMessage => ({
  id: "u-" + id,
  role: "user",
  text: id,
  created_at: 1,
  ...extra,
});
const reply = (id: string, extra: Partial<ThreadMessage> = {}): ThreadMessage => ({
  id: "a-" + id,
  role: "assistant",
  text: "r",
  created_at: 1,
  ...extra,
});

describe("what an edit takes away", () => {
  const t = [
    user("msg_1", { changedFiles: 1 }),
    reply("1"),
    user("msg_2", { changedFiles: 0 }),
    reply("2"),
    user("msg_3", { changedFiles: 2 }),
    reply("3"),
  ];
  it.each([
    {
      name: "the first prompt",
      id: "u-msg_1",
      plan: { revertAt: "msg_1", fileKeys: ["msg_3", "msg_1"], count: 6 },
    },
    { name: "a middle prompt", id: "u-msg_2", plan: { revertAt: "msg_2", fileKeys: ["msg_3"], count: 4 } },
    { name: "a reply", id: "a-1", plan: null },
    { name: "an off-engine prompt", id: "u-local", plan: null, thread: [user("local"), reply("x")] },
    {
      name: "a prompt whose reply still streams",
      id: "u-msg_1",
      plan: null,
      thread: [user("msg_1"), reply("1", { streaming: true })],
    },
  ])("$name", ({ id, plan, thread: own }) => {
    expect(rewindPlan(own ?? t, id)).toEqual(plan);
  });

  it("Up edits the last prompt only when it can be edited; 恢复 first takes back what was sent since", () => {
    expect(lastEditable(t, false)).toBe("u-msg_3");
    expect(lastEditable(t, true)).toBeNull();
    expect(lastEditable([user("local")], false)).toBeNull();
    expect(filesSince(t, "msg_2")).toEqual(["msg_3"]);
    expect(filesSince(t, null)).toEqual([]);
  });

  it.each([
    {
      name: "a prompt",
      index: 2,
      busy: false,
      linked: true,
      offers: { copy: true, edit: true, fork: true, retry: false },
    },
    {
      name: "the last reply",
      index: 5,
      busy: false,
      linked: true,
      offers: { copy: true, edit: false, fork: true, retry: true },
    },
    {
      name: "the last reply off the engine",
      index: 5,
      busy: false,
      linked: false,
      offers: { copy: true, edit: false, fork: false, retry: false },
    },
    {
      name: "the last reply while busy",
      index: 5,
      busy: true,
      linked: true,
      offers: { copy: true, edit: false, fork: false, retry: false },
    },
    {
      name: "without an engine session",
      index: 0,
      busy: false,
      linked: false,
      offers: { copy: true, edit: false, fork: false, retry: false },
    },
  ])("the menu of $name", ({ index, busy, linked, offers }) => {
    expect(messageOffers(t, t[index], busy, linked)).toEqual(offers);
  });
});

describe("where a fork stops", () => {
  const engine = (...ids: [string, "user" | "assistant"][]) =>
    ids.map(([id, role]) => ({ info: { id, role }, parts: [] }) as unknown as EngineMessage);
  const messages = engine(
    ["msg_1", "user"],
    ["msg_a1", "assistant"],
    ["msg_a2", "assistant"],
    ["msg_2", "user"],
    ["msg_b", "assistant"],
  );
  const t = [user("msg_1"), reply("a1"), user("msg_2"), reply("b")];
  it.each([
    { name: "at a prompt: before its reply", id: "u-msg_1", point: "msg_a1" },
    { name: "at a reply of many steps: before the next prompt", id: "a-a1", point: "msg_2" },
    { name: "at the last reply: everything", id: "a-b", point: undefined },
    { name: "at a message the engine does not know", id: "u-nope", point: null },
  ])("$name", ({ id, point }) => {
    expect(forkPoint(t, id, messages)).toBe(point);
  });
});

describe("edit and resend", () => {
  it("reverts, puts the files of the later turns back, sends the text; 恢复 undoes it all until the next message", async () => {
    const h = harness();
    const { state } = h.k.wb;
    const [a, b, c] = [
      await turn(h, "one", []),
      await turn(h, "two", [file("b.txt")]),
      await turn(h, "three", [file("c.txt")]),
    ];
    h.turnFiles.calls = [];
    h.engine.calls = [];

    startEdit(h.k, "u-" + a);
    setEditText(h.k, "one, again");
    await submitEdit(h.k);
    // Files go back: the dialog names them first.
    expect(state.views.turnUndo.value?.turns?.map((t) => t.changes.files.map((f) => f.path))).toEqual([
      ["c.txt"],
      ["b.txt"],
    ]);
    h.engine.prompt = deferred();
    const sending = confirmEdit(h.k);
    await settle();
    expect(h.engine.calls.slice(0, 2)).toEqual(["forkSession ses_1 all", `revertSession ses_1 ${a}`]);
    expect(h.turnFiles.calls.filter((x) => x.startsWith("apply"))).toEqual([
      `apply /w ${c} undo`,
      `apply /w ${b} undo`,
    ]);
    expect(thread(h).map((m) => m.text)).toEqual(["one, again", ""]);
    const edited = thread(h)[0].id.slice(2);
    expect(record(h).rewind).toEqual({ backup: "ses_fork1", at: edited, count: 6, turns: [b, c] });
    h.turnFiles.files[edited] = [file("d.txt")];
    h.engine.prompt.resolve({ text: "again", tools: 0, tokens: 1 });
    await sending;
    await settle();

    h.engine.messages.ses_fork1 = [];
    h.turnFiles.calls = [];
    await restoreRewind(h.k);
    expect(h.turnFiles.calls.filter((x) => x.startsWith("apply"))).toEqual([
      `apply /w ${edited} undo`,
      `apply /w ${b} redo`,
      `apply /w ${c} redo`,
    ]);
    expect(record(h)).toMatchObject({ session: "ses_fork1" });
    expect(record(h).rewind).toBeUndefined();
    expect(state.conversation.engineSessions.value[record(h).id]).toBe("ses_fork1");
  });

  it("a message sent after the edited one ends the rewind and lets its copy go", async () => {
    const h = harness();
    const [a] = [await turn(h, "one", []), await turn(h, "two", [])];
    startEdit(h.k, "u-" + a);
    h.engine.prompt = deferred();
    const sending = submitEdit(h.k);
    await settle();
    h.engine.prompt.resolve({ text: "again", tools: 0, tokens: 1 });
    await sending;
    expect(record(h).rewind?.at).toBe(thread(h)[0].id.slice(2));
    await turn(h, "next", []);
    expect(record(h).rewind).toBeUndefined();
    expect(h.engine.calls).toContain("deleteSession ses_fork1");
  });
});

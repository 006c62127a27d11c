import { describe, expect, it } from "vitest";

import type { TurnChanges, TurnFileChange } from "../../host/commands";
import { send } from "./send";
import { CONNECTION, deferred, harness, settle, type Harness } from "./test-kit";
import {
  askTurnUndo,
  confirmTurnUndo,
  restoreTurn,
  toggleSharedFile,
  trashedNotice,
  UNDO_WAITS,
} from "./turn-undo";
import { newConversation, openConversation } from "./conversations";
import { turnRows } from "./undo-offers";

const file = (path: string, changedSince = false): TurnFileChange => ({
  path,
  status: "modified",
  added: 1,
  removed: 0,
  changed_since: changedSince,
});

const thread = (h: Harness) => h.k.wb.state.conversation.thread.value;
const rows = (h: Harness) => [...turnRows(thread(h)).values()];

/** Runs one engine turn in "/w" whose snapshots show `files`; answers with its key. */
async function turn(
  h: Harness,
  prompt: string,
  files: TurnFileChange[],
  gitDirs: TurnChanges["git_dirs"] = [],
): Promise<string> {
  const { state } = h.k.wb;
  state.engine.connection.value = CONNECTION;
  state.workspace.workspace.value = "/w";
  state.conversation.composerText.value = prompt;
  const done = send(h.k);
  await settle();
  const key = thread(h)
    .filter((m) => m.role === "user")
    .pop()!
    .id.slice(2);
  h.turnFiles.files[key] = files;
  h.turnFiles.gitDirs[key] = gitDirs;
  h.engine.prompt.resolve({ text: "done: " + prompt, tools: 1, tokens: 1 });
  await done;
  return key;
}

async function turns(h: Harness, ...planned: [string, TurnFileChange[]][]): Promise<string[]> {
  const keys = [];
  for (const [prompt, files] of planned) {
    h.engine.prompt = deferred();
    keys.push(await turn(h, prompt, files));
  }
  return keys;
}

describe("a turn's snapshots", () => {
  it("are taken before the prompt and after the turn, and the reply shows how many files changed", async () => {
    const h = harness();
    const [key] = await turns(h, ["edit", [file("a.txt"), file("b.txt")]]);
    expect(key).toMatch(/^msg_/);
    expect(h.turnFiles.calls).toEqual([
      "snapshot /w",
      "snapshot /w",
      `record /w ${key} tree1 tree2`,
      `changes /w ${key} undo`,
    ]);
    // The prompt the engine took carries the same id as the snapshots.
    expect(thread(h)[0]).toMatchObject({ id: "u-" + key, changedFiles: 2 });
    expect(rows(h)).toEqual([{ key, files: 2, undone: false, offer: { kind: "undo", keys: [key] } }]);
    expect(turnRows(thread(h)).has(thread(h)[1].id)).toBe(true);
  });

  it("a turn that only moved a git directory gets a row, and its dialog names the move", async () => {
    const h = harness();
    const moved = [{ path: ".git", moved_to: ".git-moved" }];
    const key = await turn(h, "move", [], moved);
    expect(rows(h)).toEqual([{ key, files: 1, undone: false, offer: { kind: "undo", keys: [key] } }]);
    await askTurnUndo(h.k, key);
    expect(h.k.wb.state.views.turnUndo.value?.turns?.[0].changes.git_dirs).toEqual(moved);
  });

  it("a workspace the host cannot snapshot still gets its turn, without undo", async () => {
    const h = harness();
    h.turnFiles.failure = new Error("无法保存快照：工作区不存在");
    await turns(h, ["edit", [file("a.txt")]]);
    expect(thread(h)[1]).toMatchObject({ role: "assistant", text: "done: edit" });
    expect(rows(h)).toEqual([]);
  });
});

describe("undo and restore", () => {
  it("undo takes the later turns with it: the engine first, then the files, latest first", async () => {
    const h = harness();
    const [a, , c] = await turns(h, ["one", [file("a.txt")]], ["two", []], ["three", [file("c.txt", true)]]);
    h.turnFiles.calls = [];
    await askTurnUndo(h.k, a);
    const ask = h.k.wb.state.views.turnUndo.value;
    expect(ask?.keys).toEqual([c, a]);
    expect(ask?.turns?.map((t) => [t.prompt, t.changes.files.map((f) => [f.path, f.changed_since])])).toEqual(
      [
        ["three", [["c.txt", true]]],
        ["one", [["a.txt", false]]],
      ],
    );

    await confirmTurnUndo(h.k);
    expect(h.engine.calls.filter((x) => x.includes("revert"))).toEqual([`revertSession ses_1 ${a}`]);
    expect(h.turnFiles.calls.filter((x) => x.startsWith("apply"))).toEqual([
      `apply /w ${c} undo`,
      `apply /w ${a} undo`,
    ]);
    expect(h.k.wb.state.views.turnUndo.value).toBeNull();
    expect(thread(h).every((m) => m.undone)).toBe(true);
    expect(rows(h).map((r) => r.offer)).toEqual([
      { kind: "restore", keys: [a], next: thread(h)[2].id.slice(2) },
      { kind: "restore", keys: [a, c], next: null },
    ]);
  });

  it("a failed revert in the engine changes no file and says why in the dialog", async () => {
    const h = harness();
    const [a] = await turns(h, ["one", [file("a.txt")]]);
    await askTurnUndo(h.k, a);
    h.engine.down = new Error("内核请求失败（HTTP 500）");
    await confirmTurnUndo(h.k);
    expect(h.turnFiles.calls.some((x) => x.startsWith("apply"))).toBe(false);
    expect(h.k.wb.state.views.turnUndo.value).toMatchObject({
      busy: false,
      error: "撤销失败：内核请求失败（HTTP 500）",
    });
    expect(thread(h).some((m) => m.undone)).toBe(false);
  });

  it.each([
    {
      name: "the first of two undone turns: the engine's revert moves on to the second",
      pick: 0,
      next: true,
    },
    { name: "the last undone turn restores all of them", pick: 1, next: false },
  ])("restore $name", async ({ pick, next }) => {
    const h = harness();
    const keys = await turns(h, ["one", [file("a.txt", true)]], ["two", [file("b.txt")]]);
    await askTurnUndo(h.k, keys[0]);
    await confirmTurnUndo(h.k);
    h.engine.calls = [];
    h.turnFiles.calls = [];

    await restoreTurn(h.k, keys[pick]);
    const restored = keys.slice(0, pick + 1);
    expect(h.turnFiles.calls).toEqual(restored.map((k) => `apply /w ${k} redo`));
    expect(h.engine.calls).toEqual(
      next ? ["unrevertSession ses_1", `revertSession ses_1 ${keys[1]}`] : ["unrevertSession ses_1"],
    );
    expect(rows(h).map((r) => r.undone)).toEqual([false, next]);
    // The user's own later version of a.txt went to the trash first, and the thread says so.
    expect(thread(h).pop()).toMatchObject({ role: "system", text: trashedNotice(["a.txt"]) });
  });
});

describe("two conversations' turns in one folder at once", () => {
  /** Two turns whose times overlap: A starts, B starts, then they end in the order `ends` names. */
  async function overlapping(h: Harness, ends: ("a" | "b")[]) {
    const { state } = h.k.wb;
    let now = 1_000;
    (h.k.wb.deps as { clock: { now(): number } }).clock = { now: () => (now += 10) };
    state.engine.connection.value = CONNECTION;
    state.workspace.workspace.value = "/w";
    const started: Record<string, { id: string; key: string; done: Promise<unknown> }> = {};
    for (const [name, session] of [
      ["a", "ses_a"],
      ["b", "ses_b"],
    ]) {
      h.engine.nextSessions.push(session);
      h.engine.turns.set(session, { prompt: deferred() });
      newConversation(h.k);
      state.conversation.composerText.value = "turn " + name;
      const done = send(h.k);
      await settle();
      const id = state.conversation.openId.value!;
      started[name] = {
        id,
        key: thread(h)
          .filter((m) => m.role === "user")
          .pop()!
          .id.slice(2),
        done,
      };
    }
    h.turnFiles.files[started.a.key] = [file("a.txt"), file("shared.txt")];
    h.turnFiles.files[started.b.key] = [file("b.txt"), file("shared.txt")];
    for (const name of ends) {
      h.engine.turns.get("ses_" + name)!.prompt!.resolve({ text: "done", tools: 1, tokens: 1 });
      await started[name].done;
    }
    return started;
  }

  it("names the files both changed; undo and redo leave them alone unless ticked", async () => {
    const h = harness();
    const { a, b } = await overlapping(h, ["b", "a"]);
    openConversation(h.k, a.id);
    await askTurnUndo(h.k, a.key);
    const ask = () => h.k.wb.state.views.turnUndo.value;
    expect(ask()?.shared).toEqual([{ path: "shared.txt", conversation: "turn b" }]);
    await confirmTurnUndo(h.k);
    expect(h.turnFiles.calls).toContain(`apply /w ${a.key} undo keep shared.txt`);
    await restoreTurn(h.k, a.key);
    expect(h.turnFiles.calls).toContain(`apply /w ${a.key} redo keep shared.txt`);
    // After a restart the times and the kept file are still known, so a redo keeps it too.
    const restarted = harness(Object.fromEntries(h.storage));
    expect(restarted.k.rt.turnLog.map((w) => w.conversationId)).toEqual([a.id, b.id]);
    expect(restarted.k.rt.keptFiles.get(a.key)).toEqual(["shared.txt"]);
    // Ticked, the shared file goes back too.
    await askTurnUndo(h.k, a.key);
    toggleSharedFile(h.k, "shared.txt");
    expect(ask()?.include).toEqual(["shared.txt"]);
    await confirmTurnUndo(h.k);
    expect(h.turnFiles.calls.at(-1)).toBe(`apply /w ${a.key} undo`);
  });

  it("while the other turn still runs, the undo waits for it", async () => {
    const h = harness();
    const { a, b } = await overlapping(h, ["a"]);
    openConversation(h.k, a.id);
    await askTurnUndo(h.k, a.key);
    expect(h.k.wb.state.views.turnUndo.value?.waitFor).toBe(UNDO_WAITS);
    await confirmTurnUndo(h.k);
    expect(h.turnFiles.calls.some((c) => c.startsWith("apply"))).toBe(false);
    h.engine.turns.get("ses_b")!.prompt!.resolve({ text: "done", tools: 1, tokens: 1 });
    await b.done;
  });
});

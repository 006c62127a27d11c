import { describe, expect, it } from "vitest";

import { createSettings, type KeyValueStore } from "../settings/settings";
import { signal } from "../signals";
import { settle } from "../testing/async";
import { SEND_FAILED } from "./comment-model";
import { CommentStore } from "./comment-store";
import { ReviewPanelModel } from "./panel";
import { ManualTimers, ScriptedPort } from "./testing-port";

const DIFF = "@@ -1,3 +1,3 @@\n one\n-two\n+TWO\n three\n";

function memory(): KeyValueStore {
  const data = new Map<string, string>();
  return {
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

async function openPanel(kv: KeyValueStore, sent: string[], accept = true) {
  const port = new ScriptedPort();
  port.changes = () => Promise.reject(new Error("no listing"));
  let ids = 0;
  const panel = new ReviewPanelModel({
    port,
    timers: new ManualTimers(),
    workspace: signal("/w"),
    comments: new CommentStore(
      createSettings(() => kv),
      () => "c" + ++ids,
    ),
    sendPrompt: (prompt) => accept && sent.push(prompt) > 0,
  });
  await settle();
  panel.toggleRow("a.txt");
  port.last("diff").answer.resolve(DIFF);
  await settle();
  return { port, panel, comments: panel.comments };
}

describe("diff comments", () => {
  it("keeps a picked range's comment across a new panel, sends it once and marks it sent", async () => {
    const kv = memory();
    const sent: string[] = [];
    const first = await openPanel(kv, sent);
    // Lines: 0 hunk, 1 one, 2 -two, 3 +TWO, 4 three.
    first.comments.pickLine("a.txt", 3, false);
    first.comments.pickLine("a.txt", 1, true);
    first.comments.save();
    expect(first.comments.error.value).toBe("请填写评论内容");
    first.comments.draft.value = "保持小写";
    first.comments.save();
    expect(first.comments.pick.value).toBeNull();
    first.panel.dispose();

    const { port, comments } = await openPanel(kv, sent);
    expect(comments.openCount("a.txt")).toBe(1);
    void comments.send();
    // Judged against the file as it is now, read again.
    port.last("diff").answer.resolve(DIFF);
    await settle();
    expect(sent).toEqual([
      "请根据下面 1 条代码审查评论修改代码：\n\n1. a.txt 第 1–2 行\n```diff\n one\n-two\n+TWO\n```\n保持小写",
    ]);
    expect(comments.open.value).toEqual([]);
    expect(comments.comments.value.map((c) => c.sent)).toEqual([true]);
    void comments.send();
    expect(sent).toHaveLength(1);
  });

  it("sends a comment whose lines changed as outdated, and keeps it unsent when nothing takes it", async () => {
    const sent: string[] = [];
    const kv = memory();
    const refused = await openPanel(kv, sent, false);
    refused.comments.pickLine("a.txt", 3, false);
    refused.comments.draft.value = "x";
    refused.comments.save();
    void refused.comments.send();
    refused.port.last("diff").answer.resolve(DIFF);
    await settle();
    expect(refused.comments.error.value).toBe(SEND_FAILED);
    expect(refused.comments.open.value).toHaveLength(1);
    refused.panel.dispose();

    const { port, comments } = await openPanel(kv, sent);
    void comments.send();
    port.last("diff").answer.resolve(DIFF.replace("+TWO", "+Two"));
    await settle();
    expect(sent[0]).toContain(
      "1. a.txt 第 2 行（评论之后这些行已有改动，以下是评论时的内容）\n```diff\n+TWO\n```",
    );
  });
});

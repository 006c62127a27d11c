import { describe, expect, it } from "vitest";

import { BUSY_ENTER_KEY, installQueue, queueOf, setBusyEnter, submitComposer } from "./queue-steps";
import { harness } from "./test-kit";
import { turnStateOf } from "../turn-state";

describe("the queue across a restart", () => {
  it("comes back paused, per conversation, with the choice of what Enter does", () => {
    const before = harness();
    const { s } = before.k.wb;
    const uninstall = installQueue(before.k.wb);
    s.conversation.openId.value = "c1";
    turnStateOf(s, "c1").busy.value = true;
    for (const text of ["one", "two"]) {
      s.conversation.composerText.value = text;
      submitComposer(before.k);
    }
    setBusyEnter(before.k.wb, "steer");
    uninstall();
    expect(s.conversation.composerText.value).toBe("");

    const after = harness();
    for (const [key, value] of before.storage) after.storage.set(key, value);
    installQueue(after.k.wb);
    const queue = queueOf(after.k.wb, "c1");
    expect(queue.items.map((m) => m.text)).toEqual(["one", "two"]);
    expect(queue.paused).toBe(true);
    expect(queueOf(after.k.wb, "c2").items).toEqual([]);
    expect(after.k.wb.s.conversation.busyEnter.value).toBe("steer");
    expect(after.storage.get(BUSY_ENTER_KEY)).toBe("steer");
  });
});

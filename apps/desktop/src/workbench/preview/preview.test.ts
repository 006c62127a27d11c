import { describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { cannedReply, cannedReplyText, enterPreview, leavePreview } from "./preview";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld } from "../testing/fakes";

describe("canned replies", () => {
  it.each([
    ["帮我写一份周报", "可以。先把材料"],
    ["这段代码和周报都看看", "可以。先把材料"],
    ["there is a bug here", "把报错和相关代码"],
    ["there is a Bug here", "收到。我先按字面"],
    ["今天好累", "听起来今天消耗挺大"],
    ["以后用中文", "好，我记下了"],
    ["TOKEN 怎么算", "当前会话按实际 token 计费"],
    ["你好", "收到。我先按字面"],
  ])("%s", (prompt, start) => expect(cannedReplyText(prompt).startsWith(start)).toBe(true));

  it.each([
    ["好", 24, 0.01],
    ["x".repeat(241), 386, 0.08],
  ])("a prompt of %#: tokens and cost", (prompt, tokens, cents) => {
    const reply = cannedReply(prompt, undefined, 1000);
    expect([reply.tokens, reply.cost_cents, reply.model, reply.created_at]).toEqual([
      tokens,
      cents,
      "DeepSeek V4.1 Flash",
      1000,
    ]);
    expect(reply.id).toMatch(/^demo-[0-9a-z]{1,8}$/);
  });
});

describe("enterPreview", () => {
  it("shows the demo account and conversations with the gateway off", () => {
    const world = fakeWorld();
    const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
    const wb: Workbench = { state: s, derived: createDerived(s), deps: world.deps };
    s.account.gatewayKey.value = "vx-1";
    enterPreview(wb, 2_000_000);
    expect([s.account.signIn.value, s.account.previewMode.value, s.account.gatewayKey.value]).toEqual([
      "ready",
      true,
      "",
    ]);
    expect(s.conversation.conversations.value.map((c) => [c.id, c.updated_at])).toEqual([
      ["demo-1", 2_000_000 - 720],
      ["demo-2", 2_000_000 - 18000],
      ["demo-3", 2_000_000 - 93600],
    ]);
    expect(s.conversation.openId.value).toBe("demo-1");
    expect(s.conversation.thread.value.map((m) => m.id)).toEqual(["m1", "m2"]);
    expect(s.account.account.value?.usage).toEqual({
      currency: "CNY",
      month_tokens: 182400,
      month_cost_cents: 312,
    });
    expect(wb.derived.models.value.map((m) => m.id)).toEqual([
      "deepseek-v4.1-flash",
      "qwen3.6-max",
      "claude-sonnet-4.6",
      "gemini-3-flash",
    ]);
    expect(wb.derived.gatewayAvailable.value).toBe(false);
  });
});

describe("leavePreview", () => {
  it("returns to the sign-in screen without the demo, and does nothing outside the preview", () => {
    const world = fakeWorld();
    const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
    const wb: Workbench = { state: s, derived: createDerived(s), deps: world.deps };
    s.account.signIn.value = "ready";
    leavePreview(wb);
    expect(s.account.signIn.value).toBe("ready");

    enterPreview(wb, 2_000_000);
    s.conversation.composerText.value = "draft";
    s.views.sidePanel.value = "context";
    leavePreview(wb);
    expect([s.account.signIn.value, s.account.previewMode.value, s.account.account.value]).toEqual([
      "anon",
      false,
      null,
    ]);
    expect([
      s.conversation.conversations.value,
      s.conversation.openId.value,
      s.conversation.thread.value,
    ]).toEqual([[], null, []]);
    expect([s.conversation.composerText.value, s.views.sidePanel.value]).toEqual(["", null]);
  });
});

import { describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { restartFromTallyscope, refreshUsage } from "./tallyscope-steps";
import { demoAccount } from "../preview/preview-data";
import { fakeWorld, settle, type FakeWorld } from "../testing/fakes";

function setup(): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld();
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  s.account.gatewayKey.value = "vx-1";
  return { world, wb: { state: s, derived: createDerived(s), deps: world.deps } };
}

describe("Tallyscope buttons", () => {
  it("a failed restart shows in the section, not in the extensions panel", async () => {
    const { world, wb } = setup();
    wb.state.panels.tallyscopeError.value = "old";
    const done = restartFromTallyscope(wb);
    expect([wb.state.engine.restarting.value, wb.state.panels.tallyscopeError.value]).toEqual([true, ""]);
    await settle();
    world.host.starts[0].answer.reject(new Error("无法启动 OpenCode 内核"));
    await done;
    expect(wb.state.panels.tallyscopeError.value).toBe("无法启动 OpenCode 内核");
    expect(wb.state.panels.extensionsError.value).toBe("");
    expect(wb.state.engine.restarting.value).toBe(false);
  });

  it("刷新 replaces the summary and the 30-day figures; a failure keeps both", async () => {
    const { world, wb } = setup();
    wb.state.account.account.value = {
      ...demoAccount(""),
      usage: { currency: "USD", month_tokens: 5, month_cost_cents: 1 },
    };
    world.gateway.usageReply = { summary: { total_tokens: 9000, cost_micro_usd: 1_234_567, requests: 3 } };
    await refreshUsage(wb);
    expect(wb.state.account.usageSummary.value?.requests).toBe(3);
    expect(wb.state.account.account.value?.usage).toMatchObject({
      month_tokens: 9000,
      month_cost_cents: 123,
    });

    world.gateway.usageReply = new Error("offline");
    const again = refreshUsage(wb);
    expect(wb.state.account.usageLoading.value).toBe(true);
    await again;
    expect(wb.state.account.usageLoading.value).toBe(false);
    expect(wb.state.account.usageSummary.value?.requests).toBe(3);
    expect(wb.state.account.account.value?.usage.month_tokens).toBe(9000);
  });

  it("malformed totals keep the old tokens and count the cost as 0, never NaN", async () => {
    const { world, wb } = setup();
    wb.state.account.account.value = {
      ...demoAccount(""),
      usage: { currency: "USD", month_tokens: 5, month_cost_cents: 1 },
    };
    world.gateway.usageReply = { summary: { total_tokens: null, cost_micro_usd: null } };
    await refreshUsage(wb);
    expect(wb.state.account.account.value?.usage).toMatchObject({ month_tokens: 5, month_cost_cents: 0 });
  });
});

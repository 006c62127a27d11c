import { afterEach, describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import type { SandboxStatus } from "../deps";
import { createDerived } from "../derived";
import { chooseSandboxMode, installSandboxRule, sandboxUnavailableText, commandModeHint } from "./sandbox";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { deferred } from "../testing/async";
import { fakeWorld, settle, type FakeWorld } from "../testing/fakes";

const rules: (() => void)[] = [];
afterEach(() => rules.splice(0).forEach((undo) => undo()));

function setup(): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld();
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  rules.push(installSandboxRule(wb));
  return { world, wb };
}

describe("sandbox rule", () => {
  it("asks the host for each workspace once signed in, and drops an answer for a workspace left since", async () => {
    const { world, wb } = setup();
    wb.state.workspace.workspace.value = "/a";
    await settle();
    expect(world.host.log).not.toContain("sandbox_status /a");

    const slow = deferred<SandboxStatus>();
    world.host.sandboxAnswer = slow;
    wb.state.account.signIn.value = "ready";
    world.host.sandboxAnswer = null;
    wb.state.workspace.workspace.value = "/b";
    await settle();
    expect(world.host.log.filter((l) => l.startsWith("sandbox_status"))).toEqual([
      "sandbox_status /a",
      "sandbox_status /b",
    ]);
    expect(wb.state.workspace.sandbox.value?.workspace).toBe("/b");
    slow.resolve({ workspace: "/a", mode: "read-only", available: true, reason: "" });
    await settle();
    expect(wb.state.workspace.sandbox.value?.workspace).toBe("/b");
  });

  it("records a chosen mode for the current workspace and shows the host's answer", async () => {
    const { world, wb } = setup();
    wb.state.account.signIn.value = "ready";
    wb.state.workspace.workspace.value = "/a";
    wb.state.views.sandboxMenu.value = true;
    await chooseSandboxMode(wb, "full-access");
    expect(world.host.log).toContain("sandbox_set_mode /a full-access");
    expect(wb.state.workspace.sandbox.value?.mode).toBe("full-access");
    expect(wb.state.views.sandboxMenu.value).toBe(false);
  });
});

describe("sandbox texts", () => {
  const status = (available: boolean) => ({
    workspace: "/a",
    mode: "read-only" as const,
    available,
    reason: available ? "" : "No permissions to create new namespace",
  });

  it.each([
    [null, null, "经内核在沙箱中运行"],
    [status(true), null, "经内核在沙箱中运行（只读）"],
    [
      status(false),
      "沙箱不可用：No permissions to create new namespace",
      "经内核运行（沙箱不可用：No permissions to create new namespace）",
    ],
  ])("%#: says plainly whether commands are sandboxed", (given, unavailable, hint) => {
    expect(sandboxUnavailableText(given)).toBe(unavailable);
    expect(commandModeHint(given)).toBe(hint);
  });
});

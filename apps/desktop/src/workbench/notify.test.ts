import { afterEach, describe, expect, it } from "vitest";

import type { Workbench } from "./context";
import { createDerived } from "./derived";
import {
  installNotifications,
  noticeNewPermissions,
  noticeTurnDone,
  PERMISSION_NOTICE_TITLE,
  setNotifyTurnDone,
} from "./notify";
import { readInitialSettings } from "./settings";
import { createWorkbenchState } from "./state";
import { fakeWorld, type FakeWorld } from "./testing/fakes";
import type { PermissionRequest } from "./turns/labels";

const rules: (() => void)[] = [];
afterEach(() => rules.splice(0).forEach((undo) => undo()));

function setup(stored: Record<string, string> = {}): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { s, d: createDerived(s), deps: world.deps };
  rules.push(installNotifications(wb));
  return { world, wb };
}

const request = (id: string, command: string): PermissionRequest =>
  ({ id, permission: "bash", metadata: { command } }) as PermissionRequest;

describe("desktop notices", () => {
  it("tells of a new permission request once, by its command's first line", () => {
    const { world, wb } = setup();
    const first = request("p1", "rm -rf build\necho done");
    noticeNewPermissions(wb, [], [first]);
    noticeNewPermissions(wb, [first], [first]);
    noticeNewPermissions(wb, [first], [first, request("p2", "touch x")]);
    expect(world.host.notices).toEqual([
      { title: PERMISSION_NOTICE_TITLE, body: "rm -rf build", tag: "permission" },
      { title: PERMISSION_NOTICE_TITLE, body: "touch x", tag: "permission" },
    ]);
  });

  it("tells of a finished turn unless the user turned it off, and remembers the choice", () => {
    const { world, wb } = setup();
    noticeTurnDone(wb, "整理周报");
    setNotifyTurnDone(wb, false);
    noticeTurnDone(wb, "second");
    expect(world.host.notices.map((n) => n.body)).toEqual(["整理周报"]);
    expect(world.store.data.get("corvane.notifyTurnDone")).toBe("off");
    expect(setup(Object.fromEntries(world.store.data)).wb.s.views.notifyTurnDone.value).toBe(false);
  });

  it("a click on a permission notice asks the cards for focus while one is pending", () => {
    const { world, wb } = setup();
    wb.s.conversation.pendingPermissions.value = [request("p1", "ls")];
    for (const listener of world.host.clickListeners) listener("permission");
    expect(wb.s.views.permissionFocus.value).toBe(1);
    wb.s.conversation.pendingPermissions.value = [];
    expect(wb.s.views.permissionFocus.value).toBe(0);
  });
});

import { afterEach, describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import { createDerived } from "../derived";
import {
  installNotificationClicks,
  installNotifications,
  noticeNewPermissions,
  noticeTurnDone,
  PERMISSION_NOTICE_TITLE,
  setNotifyTurnDone,
  TURN_DONE_NOTICE_TITLE,
} from "./notify";
import { turnStateOf } from "../turn-state";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld, type FakeWorld } from "../testing/fakes";
import type { PermissionRequest } from "../turns/labels";

const rules: (() => void)[] = [];
afterEach(() => rules.splice(0).forEach((undo) => undo()));

function setup(stored: Record<string, string> = {}): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  rules.push(installNotifications(wb));
  return { world, wb };
}

const request = (id: string, command: string): PermissionRequest =>
  ({ id, permission: "bash", metadata: { command } }) as PermissionRequest;

describe("desktop notices", () => {
  it("tells of a new permission request once, by its command's first line", () => {
    const { world, wb } = setup();
    wb.state.conversation.conversations.value = [
      { id: "c1", title: "清理构建", updated_at: 0, messages: [] },
    ];
    const first = request("p1", "rm -rf build\necho done");
    noticeNewPermissions(wb, "c1", [], [first]);
    noticeNewPermissions(wb, "c1", [first], [first]);
    noticeNewPermissions(wb, "c1", [first], [first, request("p2", "touch x")]);
    expect(world.host.notices).toEqual([
      { title: PERMISSION_NOTICE_TITLE, body: "清理构建：rm -rf build", tag: "permission:c1" },
      { title: PERMISSION_NOTICE_TITLE, body: "清理构建：touch x", tag: "permission:c1" },
    ]);
  });

  it("tells of a finished turn unless the user turned it off, and remembers the choice", () => {
    const { world, wb } = setup();
    wb.state.conversation.conversations.value = [
      { id: "c1", title: "整理周报", updated_at: 0, messages: [] },
    ];
    noticeTurnDone(wb, "c1");
    setNotifyTurnDone(wb, false);
    noticeTurnDone(wb, "c1");
    expect(world.host.notices).toEqual([{ title: TURN_DONE_NOTICE_TITLE, body: "整理周报", tag: "turn:c1" }]);
    expect(world.store.data.get("corvane.notifyTurnDone")).toBe("off");
    expect(setup(Object.fromEntries(world.store.data)).wb.state.views.notifyTurnDone.value).toBe(false);
  });

  it("a click on a notice opens its conversation's tab; on a permission notice the cards there take focus", () => {
    const { world, wb } = setup();
    const opened: string[] = [];
    rules.push(
      installNotificationClicks(
        wb,
        (id) => (wb.state.conversation.openId.value = opened[opened.push(id) - 1]),
      ),
    );
    wb.state.conversation.conversations.value = ["c1", "c2"].map((id) => ({
      id,
      title: id,
      updated_at: 0,
      messages: [],
    }));
    wb.state.conversation.openId.value = "c1";
    turnStateOf(wb.state, "c2").pendingPermissions.value = [request("p1", "ls")];
    const click = (tag: string) => world.host.clickListeners.forEach((listener) => listener(tag));
    click("permission:c2");
    expect([opened, wb.state.views.permissionFocus.value]).toEqual([["c2"], 1]);
    turnStateOf(wb.state, "c2").pendingPermissions.value = [];
    expect(wb.state.views.permissionFocus.value).toBe(0);
    // a closed tab's notice, and one of the tab already open, open nothing
    click("turn:gone");
    click("turn:c2");
    expect(opened).toEqual(["c2"]);
  });
});

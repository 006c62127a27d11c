import { describe, expect, it } from "vitest";

import type { KeysReply } from "../../gateway/types";
import { createDerived } from "../derived";
import { actionById, type ActionContext } from "../actions/actions";
import { toggleSidePanel } from "./panels";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld, settle } from "../testing/fakes";

describe("side panels", () => {
  it("the header buttons toggle; opening the context panel loads the provider keys", async () => {
    const world = fakeWorld();
    const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
    const wb = { state: s, derived: createDerived(s), deps: world.deps };
    s.account.gatewayKey.value = "vx-1";
    let keyRequests = 0;
    world.gateway.keys = async () => (keyRequests++, { keys: [{ id: "pk_1" }] } as KeysReply);

    toggleSidePanel(wb, "review");
    expect([s.views.sidePanel.value, keyRequests]).toEqual(["review", 0]);
    toggleSidePanel(wb, "context");
    await settle();
    expect([s.views.sidePanel.value, keyRequests]).toEqual(["context", 1]);
    expect(s.account.providerKeys.value).toEqual([{ id: "pk_1" }]);
    toggleSidePanel(wb, "context");
    expect([s.views.sidePanel.value, keyRequests]).toEqual([null, 1]);
  });

  it.each(["open-context", "open-review", "open-extensions"])(
    "the action %s opens its panel through the same step (the context panel loads the keys)",
    async (id) => {
      const world = fakeWorld();
      const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
      const wb = { state: s, derived: createDerived(s), deps: world.deps };
      s.account.gatewayKey.value = "vx-1";
      let keyRequests = 0;
      world.gateway.keys = async () => (keyRequests++, { keys: [] } as KeysReply);
      actionById(id).perform({ wb } as ActionContext);
      await settle();
      expect([s.views.sidePanel.value, keyRequests]).toEqual([
        id.replace("open-", ""),
        id === "open-context" ? 1 : 0,
      ]);
    },
  );
});

import { afterEach, describe, expect, it } from "vitest";

import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { createMarketStore, installMarketLoad, openServiceSite, recentConversations } from "./home";
import { marketCardState } from "./market";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld, settle, type FakeWorld } from "../testing/fakes";

let stop: (() => void) | null = null;
afterEach(() => stop?.());

function setup(): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld();
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  return { world, wb: { state: s, derived: createDerived(s), deps: world.deps } };
}

const cardText = (store: ReturnType<typeof createMarketStore>) => {
  const state = marketCardState(store.data.value);
  return state.kind === "rows" ? state.rows.map((r) => r.model).join(",") : state.text;
};

describe("market load of the home view", () => {
  it("loads on opening, keeps the rate, and shows the failure of a later load", async () => {
    const { world, wb } = setup();
    const store = createMarketStore();
    stop = installMarketLoad(wb, store);
    expect(world.market.map((m) => m.address)).toEqual(["http://service.test"]);
    expect(cardText(store)).toBe("正在加载行情…");
    world.market[0].answer.resolve({ rows: [{ model: "a" }, { model: "b" }], fx: 7.0 });
    await settle();
    expect([cardText(store), store.fx.value]).toEqual(["a,b", 7.0]);

    wb.state.account.gatewayAddress.value = "http://other.test";
    expect(world.market[1].address).toBe("http://other.test");
    expect(cardText(store)).toBe("a,b");
    world.market[1].answer.reject(new Error("HTTP 502"));
    await settle();
    expect(cardText(store)).toBe("行情加载失败，请稍后重试");
  });

  it("starts a load after a failed one as loading, then shows its rows", async () => {
    const { world, wb } = setup();
    const store = createMarketStore();
    stop = installMarketLoad(wb, store);
    world.market[0].answer.reject(new Error("HTTP 502"));
    await settle();
    expect(cardText(store)).toBe("行情加载失败，请稍后重试");

    wb.state.account.gatewayAddress.value = "http://other.test";
    expect(cardText(store)).toBe("正在加载行情…");
    world.market[1].answer.resolve({ rows: [{ model: "a" }], fx: 7.2 });
    await settle();
    expect(cardText(store)).toBe("a");
  });

  it("drops the answer of a load superseded by an address change, and any after closing", async () => {
    const { world, wb } = setup();
    const store = createMarketStore();
    stop = installMarketLoad(wb, store);
    wb.state.account.gatewayAddress.value = "http://other.test";
    world.market[1].answer.resolve({ rows: [], fx: 7.2 });
    world.market[0].answer.resolve({ rows: [{ model: "stale" }], fx: 1 });
    await settle();
    expect([cardText(store), store.fx.value]).toEqual(["暂无行情数据", 7.2]);

    wb.state.account.gatewayAddress.value = "http://third.test";
    stop();
    stop = null;
    world.market[2].answer.reject(new Error("late"));
    await settle();
    expect(cardText(store)).toBe("暂无行情数据");
  });

  it("opens the service's web site in the browser", () => {
    const { world, wb } = setup();
    openServiceSite(wb);
    expect(world.host.log).toEqual(["open http://service.test/"]);
  });
});

describe("recent conversations", () => {
  it("shows every conversation with its title, else 新的对话, and its relative time", () => {
    const now = 1_000_000;
    expect(
      recentConversations(
        [
          { id: "a", title: "周报", updated_at: now - 30, messages: [] },
          { id: "b", title: "", updated_at: now - 90_000, messages: [] },
          { id: "c", title: "旧", updated_at: 0, messages: [] },
        ],
        now,
      ),
    ).toEqual([
      { id: "a", title: "周报", when: "刚刚" },
      { id: "b", title: "新的对话", when: "昨天" },
      { id: "c", title: "旧", when: "" },
    ]);
  });
});

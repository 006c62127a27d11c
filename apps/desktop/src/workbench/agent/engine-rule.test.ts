import { afterEach, describe, expect, it } from "vitest";

import { turnStateOf } from "../turn-state";
import { createDerived } from "../derived";
import { awaitRunningEngine } from "./engine-health";
import { ENGINE_SWITCHING, installEngineRule, restartEngine } from "./engine-rule";
import { readInitialSettings } from "../settings/settings";
import { batch } from "../signals";
import { createWorkbenchState } from "../state";
import { fakeWorld, settle, type FakeWorld } from "../testing/fakes";
import type { Workbench } from "../context";
import type { ModelEntry } from "../types";

const model = (id: string): ModelEntry => ({ id, name: id, vendor: "V" });
const conn = (port: number) => ({ url: "http://127.0.0.1:" + port, password: "p".repeat(48) });

let uninstall: (() => void) | null = null;
afterEach(() => uninstall?.());

function setup(opts: { desktop?: boolean } = {}): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld();
  world.deps.isDesktop = opts.desktop ?? true;
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  s.engine.catalogue.value = [model("a"), model("b")];
  s.engine.engineModel.value = "a";
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  uninstall = installEngineRule(wb);
  return { world, wb };
}

describe("engine rule", () => {
  it("starts with the trimmed key, gateway base, engine model and model list", async () => {
    const { world, wb } = setup();
    expect(world.host.log).toEqual([]);
    wb.state.account.gatewayKey.value = " vx-1 ";
    expect(world.host.starts[0].args).toEqual({
      apiKey: "vx-1",
      baseUrl: "http://service.test/v1",
      model: "a",
      models: ["a", "b"],
      imageModels: [],
    });
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    expect(wb.state.engine.connection.value).toEqual(conn(1));
  });

  it.each([
    [
      "an engine model inside the list",
      (wb: Workbench) => (wb.state.engine.engineModel.value = "b"),
      ["start"],
    ],
    [
      "an engine model outside the list",
      (wb: Workbench) => (wb.state.engine.engineModel.value = "z"),
      ["start", "stop", "start"],
    ],
    [
      "the same list again",
      (wb: Workbench) => (wb.state.engine.catalogue.value = [model("a"), model("b")]),
      ["start"],
    ],
    [
      "a new catalogue",
      (wb: Workbench) => (wb.state.engine.catalogue.value = [model("c")]),
      ["start", "stop", "start"],
    ],
    [
      "a model that now takes images",
      (wb: Workbench) => (wb.state.engine.catalogue.value = [model("a"), { ...model("b"), images: true }]),
      ["start", "stop", "start"],
    ],
    [
      "the key as typed",
      (wb: Workbench) => (wb.state.account.gatewayKey.value = "vx-1 "),
      ["start", "stop", "start"],
    ],
    [
      "the gateway address",
      (wb: Workbench) => (wb.state.account.gatewayAddress.value = "http://other"),
      ["start", "stop", "start"],
    ],
    ["the preview", (wb: Workbench) => (wb.state.account.previewMode.value = true), ["start", "stop"]],
  ])("after %s the host sees %j", (_name, change, log) => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    change(wb);
    expect(world.host.log).toEqual(log);
  });

  it("drops the late answer of a superseded start and keeps the previous connection meanwhile", async () => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    wb.state.account.gatewayKey.value = "vx-2";
    wb.state.account.gatewayKey.value = "vx-3";
    expect(world.host.log).toEqual(["start", "stop", "start", "stop", "start"]);
    expect(wb.state.engine.connection.value).toEqual(conn(1));
    world.host.starts[2].answer.resolve(conn(3));
    world.host.starts[1].answer.resolve(conn(2));
    await settle();
    expect(wb.state.engine.connection.value).toEqual(conn(3));
  });

  it("a failed start shows its text; a superseded failure shows nothing", async () => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    wb.state.account.gatewayKey.value = "vx-2";
    world.host.starts[0].answer.reject("late failure");
    world.host.starts[1].answer.reject("无法启动 OpenCode 内核");
    await settle();
    expect(wb.state.views.errorBar.value).toBe("无法启动 OpenCode 内核");
    expect(wb.state.engine.connection.value).toBeNull();
  });

  it("signing out (key emptied) stops the engine and drops the connection", async () => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    wb.state.account.gatewayKey.value = "";
    expect(world.host.log).toEqual(["start", "stop"]);
    expect(wb.state.engine.connection.value).toBeNull();
  });

  it("runs no engine in browser mode", () => {
    const { world, wb } = setup({ desktop: false });
    wb.state.account.gatewayKey.value = "vx-1";
    expect(world.host.log).toEqual([]);
  });

  it("going away abandons the start and stops it", async () => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    uninstall!();
    uninstall = null;
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    expect(world.host.log).toEqual(["start", "stop"]);
    expect(wb.state.engine.connection.value).toBeNull();
  });
});

describe("a restart for new inputs", () => {
  it.each([
    ["answers", conn(2), { state: "running" }],
    ["fails", "端口被占用", { state: "failed", reason: "端口被占用" }],
  ])("holds a prompt until the new engine %s", async (_name, outcome, health) => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    expect(wb.state.engine.health.value).toEqual({ state: "running" });
    wb.state.engine.engineModel.value = "z";
    expect(wb.state.engine.health.value).toEqual({ state: "restarting", reason: ENGINE_SWITCHING });
    // a prompt sent now goes to the new engine, not to the one being stopped
    const prompt = awaitRunningEngine(wb, 60_000).then(
      (c) => c,
      (e: unknown) => (e as Error).message,
    );
    if (typeof outcome === "string") world.host.starts[1].answer.reject(outcome);
    else world.host.starts[1].answer.resolve(outcome);
    await settle();
    expect(wb.state.engine.health.value).toEqual(health);
    expect(await prompt).toEqual(typeof outcome === "string" ? "内核无法启动：端口被占用" : conn(2));
  });
});

describe("engine rule during a turn", () => {
  async function running() {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    turnStateOf(wb.state, "c1").busy.value = true;
    return { world, wb };
  }

  it.each([
    // [what changes mid-turn, host log during the turn, pending during the turn, log after it]
    [
      "a model outside the list",
      (wb: Workbench) => (wb.state.engine.engineModel.value = "z"),
      ["start"],
      true,
      ["start", "stop", "start"],
    ],
    [
      "a model outside the list, then back",
      (wb: Workbench) => {
        wb.state.engine.engineModel.value = "z";
        wb.state.engine.engineModel.value = "a";
      },
      ["start"],
      false,
      ["start"],
    ],
    [
      "a new catalogue",
      (wb: Workbench) => (wb.state.engine.catalogue.value = [model("c")]),
      ["start"],
      true,
      ["start", "stop", "start"],
    ],
    [
      "signing out",
      (wb: Workbench) => (wb.state.account.gatewayKey.value = ""),
      ["start", "stop"],
      false,
      ["start", "stop"],
    ],
  ])(
    "%s waits for the turn's end unless the engine must stop",
    async (_name, change, during, pending, after) => {
      const { world, wb } = await running();
      change(wb);
      expect(world.host.log).toEqual(during);
      expect(wb.state.engine.switchPending.value).toBe(pending);
      turnStateOf(wb.state, "c1").busy.value = false;
      expect(world.host.log).toEqual(after);
      expect(wb.state.engine.switchPending.value).toBe(false);
      if (after.length === 3)
        expect(world.host.starts[1].args.models).toEqual(wb.derived.engineModelList.value);
    },
  );
});

describe("restartEngine", () => {
  it("waits for a running turn to end before it stops the engine", async () => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    turnStateOf(wb.state, "c1").busy.value = true;
    const done = restartEngine(wb);
    await settle();
    expect(world.host.log).toEqual(["start"]);
    expect(wb.state.engine.restarting.value).toBe(true);
    // a second press while it waits does not queue another restart
    await restartEngine(wb);
    turnStateOf(wb.state, "c1").busy.value = false;
    await settle();
    expect(world.host.log).toEqual(["start", "stop", "start"]);
    world.host.starts[1].answer.resolve(conn(2));
    await done;
    expect(wb.state.engine.connection.value).toEqual(conn(2));
    expect(wb.state.engine.restarting.value).toBe(false);
  });

  it("stops, waits, starts, empties the session map and reloads the extensions", async () => {
    const { world, wb } = setup();
    batch(() => {
      wb.state.account.gatewayKey.value = "vx-1";
      wb.state.conversation.engineSessions.value = { c1: "ses_1" };
      wb.state.panels.extensionsError.value = "old";
    });
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    let reloaded = 0;
    const done = restartEngine(wb, () => reloaded++);
    expect(wb.state.engine.restarting.value).toBe(true);
    expect(wb.state.panels.extensionsError.value).toBe("");
    await settle();
    expect(world.host.log).toEqual(["start", "stop", "start"]);
    world.host.starts[1].answer.resolve(conn(2));
    await done;
    expect(wb.state.engine.connection.value).toEqual(conn(2));
    expect(wb.state.conversation.engineSessions.value).toEqual({});
    expect([reloaded, wb.state.engine.restarting.value]).toEqual([1, false]);
  });

  it("a failure goes to the extensions error line and keeps the old connection", async () => {
    const { world, wb } = setup();
    wb.state.account.gatewayKey.value = "vx-1";
    world.host.starts[0].answer.resolve(conn(1));
    await settle();
    const done = restartEngine(wb);
    await settle();
    world.host.starts[1].answer.reject("端口被占用");
    await done;
    expect(wb.state.panels.extensionsError.value).toBe("端口被占用");
    expect(wb.state.engine.connection.value).toEqual(conn(1));
    expect(wb.state.engine.restarting.value).toBe(false);
  });

  it("does nothing without a gateway", async () => {
    const { world, wb } = setup();
    await restartEngine(wb);
    expect(world.host.log).toEqual([]);
  });
});

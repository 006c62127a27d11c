import { afterEach, describe, expect, it } from "vitest";

import { signOut } from "./account/account";
import { SETTINGS_NOT_SAVED } from "./settings/settings";
import { fakeWorld, settle } from "./testing/fakes";
import { createWorkbench, type RunningWorkbench } from "./workbench";

let running: RunningWorkbench | null = null;
afterEach(() => running?.dispose());

describe("a workbench from start to sign-out", () => {
  it("restores the stored sign-in, selects the default workspace, starts and stops the engine", async () => {
    const world = fakeWorld({ "corvane.agentModel": "deepseek-v4-pro" });
    world.keychain.data.set("session", "sess-1");
    world.keychain.data.set("session.expires", String(world.now.ms + 1000));
    running = createWorkbench(world.deps);
    const { state } = running;
    expect(state.account.signIn.value).toBe("loading");
    await settle();
    expect(state.account.signIn.value).toBe("ready");
    expect(state.workspace.workspace.value).toBe("/home/u/Documents/Corvane");
    expect(world.store.data.get("corvane.workspace")).toBe("/home/u/Documents/Corvane");

    // The built-in list stands in until the catalogue answers.
    expect(world.host.starts[0].args).toMatchObject({
      apiKey: "vx-abcdefghijklmnop",
      baseUrl: "http://service.test/v1",
      model: "deepseek-v4-pro",
    });
    world.host.starts[0].answer.resolve({ url: "http://127.0.0.1:4100", password: "p" });
    world.catalogue[0].resolve([{ id: "deepseek-v4-pro", name: "DeepSeek V4 Pro", vendor: "DeepSeek" }]);
    await settle();
    expect(state.engine.chatModel.value).toBe("deepseek-v4-pro");
    expect(world.host.log.filter((e) => e === "start" || e === "stop")).toEqual(["start", "stop", "start"]);
    expect(world.host.starts[1].args.models).toEqual(["deepseek-v4-pro"]);

    world.host.log = [];
    await signOut(running);
    expect(world.host.log).toEqual(["forget", "stop"]);
    expect(state.engine.connection.value).toBeNull();
    expect(state.account.signIn.value).toBe("anon");
  });

  it("without a stored sign-in shows the sign-in screen and starts nothing", async () => {
    const world = fakeWorld();
    running = createWorkbench(world.deps);
    await settle();
    expect(running.state.account.signIn.value).toBe("anon");
    expect(running.state.workspace.defaultWorkspace.value).toBe("/home/u/Documents/Corvane");
    expect(running.state.workspace.workspace.value).toBe("");
    expect(world.host.starts).toHaveLength(0);
  });
});

describe("a store that refuses writes", () => {
  it("keeps the stored value and says once that changes are not saved", () => {
    const world = fakeWorld({ "corvane.workspace": "/kept" });
    world.store.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    running = createWorkbench(world.deps);
    world.deps.settings.write("corvane.workspace", "/new");
    expect(running.state.views.errorBar.value).toBe(SETTINGS_NOT_SAVED);
    running.state.views.errorBar.value = null;
    world.deps.settings.write("corvane.effort", "high");
    expect(running.state.views.errorBar.value).toBeNull();
    expect(world.store.data.get("corvane.workspace")).toBe("/kept");
  });
});

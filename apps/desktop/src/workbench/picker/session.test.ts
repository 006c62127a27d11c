import { describe, expect, it } from "vitest";

import type { ProviderKey } from "../../gateway/types";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { deferred, fakeWorld, settle } from "../testing/fakes";
import type { Workbench } from "../context";
import { createPickerSession, startPickerSession } from "./session";
import { connectKey, listKeyDown, openModelPicker, revokeKey, setQuery, toggleStar } from "./steps";

function setup(stored: Record<string, string> = {}) {
  const world = fakeWorld(stored);
  world.deps.loadCatalogue = async () => [];
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  s.engine.catalogue.value = [
    { id: "gpt-4o", name: "GPT-4o", vendor: "OpenAI" },
    { id: "deepseek-v4-pro", name: "DeepSeek V4 Pro", vendor: "DeepSeek" },
  ];
  const wb: Workbench = { state: s, derived: createDerived(s), deps: world.deps };
  return { world, wb, gateway: world.gateway };
}

const key = (id: string, extra: Partial<ProviderKey> = {}): ProviderKey => ({
  id,
  provider: "deepseek",
  provider_name: "DeepSeek",
  status: "active",
  ...extra,
});

describe("picker session", () => {
  it("loads key models per serving key and verifies each unverified key once per opening", async () => {
    const { wb, gateway } = setup();
    let keys = [key("k1"), key("k2", { verify_state: "valid" }), key("k3", { status: "revoked" })];
    const verified: string[] = [];
    gateway.keys = async () => ({ keys });
    gateway.keyModels = async (id: string) => {
      if (id === "k2") throw new Error("upstream down");
      return { plan: "zen", models: [{ id: id + "-model" }, { id: "" }] };
    };
    gateway.verifyKey = async (id: string) => {
      verified.push(id);
      keys = keys.map((k) =>
        k.id === id ? { ...k, verify_state: "invalid", verify_detail: "HTTP 401" } : k,
      );
      return {};
    };
    const p = createPickerSession(wb);
    expect(p.pool.value.map((m) => m.id)).toEqual(["gpt-4o", "deepseek-v4-pro"]);
    startPickerSession(p);
    await settle();
    await settle();
    expect(verified).toEqual(["k1"]);
    expect(p.keys.value.find((k) => k.id === "k1")?.verify_detail).toBe("HTTP 401");
    expect(p.keyModels.value).toEqual([{ id: "k1-model", name: "k1-model", vendor: "DeepSeek" }]);
    expect(p.pool.value.map((m) => m.id)).toEqual(["k1-model"]);
    expect(p.plans.value).toEqual({ k1: "zen" });

    // revoking reads the list again; k1 is still unverified but is not checked a second time
    await revokeKey(p, "k2");
    expect(p.banner.value).toEqual({ text: "已断开该提供商", tone: "ok" });
    expect(verified).toEqual(["k1"]);
  });

  it("ignores answers that arrive after the picker closed", async () => {
    const { wb, gateway } = setup();
    const answer = deferred<{ keys: ProviderKey[] }>();
    gateway.keys = () => answer.promise;
    const p = createPickerSession(wb);
    startPickerSession(p);
    p.alive = false;
    answer.resolve({ keys: [key("k1")] });
    await settle();
    expect(p.keys.value).toEqual([]);
  });

  it("files a key under the provider its prefix names, as the detection line says", async () => {
    const { wb, gateway } = setup();
    gateway.providers = async () => ({
      providers: [
        { id: "openai", name: "OpenAI", region: "global", prefixes: ["sk-"] },
        { id: "anthropic", name: "Anthropic", region: "global", prefixes: ["sk-ant-"] },
      ],
    });
    const sent: unknown[] = [];
    gateway.createKey = async (record) => {
      sent.push(record);
      return {};
    };
    const p = createPickerSession(wb);
    startPickerSession(p);
    await settle();
    p.form.provider.value = "openai";
    p.form.key.value = "  sk-ant-api03-secret ";
    p.form.label.value = " 团队 ";
    p.view.value = "connect";
    await connectKey(p);
    expect(sent).toEqual([{ key: "sk-ant-api03-secret", provider: "anthropic", label: "团队", baseUrl: "" }]);
    expect(p.banner.value?.text).toBe("已连接 · Anthropic 的模型已接入网关");
    expect([p.view.value, p.form.key.value]).toEqual(["list", ""]);

    // a key without another provider's prefix goes to the chosen one; a failure stays on the form
    gateway.createKey = async (record) => {
      sent.push(record);
      throw new Error("密钥无效");
    };
    p.view.value = "connect";
    p.form.key.value = "sk-proj-1";
    await connectKey(p);
    expect(sent[1]).toMatchObject({ provider: "openai" });
    expect([p.view.value, p.form.error.value, p.form.key.value]).toEqual([
      "connect",
      "密钥无效",
      "sk-proj-1",
    ]);
  });

  it("Enter chooses the active row, remembers it and closes; Ctrl+F stars and refuses a thirteenth", () => {
    const twelve = Array.from({ length: 12 }, (_, i) => "fav" + i);
    const { wb, world } = setup({ "corvane.favoriteModels": JSON.stringify(twelve) });
    openModelPicker(wb);
    const p = createPickerSession(wb);
    setQuery(p, "deepseek");
    listKeyDown(p, { key: "ArrowUp", ctrlKey: false, metaKey: false });
    expect(listKeyDown(p, { key: "f", ctrlKey: true, metaKey: false })).toBe(true);
    expect(p.favourites.value).toEqual(twelve);
    expect(p.banner.value?.tone).toBe("error");
    toggleStar(p, "fav0");
    toggleStar(p, "deepseek-v4-pro");
    expect(JSON.parse(world.store.data.get("corvane.favoriteModels")!)).toEqual([
      ...twelve.slice(1),
      "deepseek-v4-pro",
    ]);

    listKeyDown(p, { key: "Enter", ctrlKey: false, metaKey: false });
    expect(wb.state.engine.chatModel.value).toBe("deepseek-v4-pro");
    expect(wb.state.views.modelPicker.value).toBe(false);
    expect(JSON.parse(world.store.data.get("corvane.recentModels")!)).toEqual(["deepseek-v4-pro"]);
  });
});

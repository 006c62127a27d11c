// The picker's key steps against the real local Vantorix service; the provider's upstream is a
// small OpenAI-compatible listener on loopback, so verification needs no outside network.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { GatewayClient } from "../../gateway/client";
import { missingBinaries, serviceBinary } from "../../testing/binaries";
import { startLocalService, type LocalService } from "../../testing/local-service";
import { startLoopbackServer, type LoopbackServer } from "../../testing/loopback-server";
import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld, settle } from "../testing/fakes";
import { createPickerSession, startPickerSession, type PickerSession } from "./session";
import { connectKey, openProvider, reverifyKey, revokeKey } from "./steps";
import { builtinProvider } from "./providers";

const missing = missingBinaries(serviceBinary);

async function until(check: () => boolean, what: string, timeoutMs = 5_000) {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 20));
  }
}

describe.skipIf(missing)("model picker against vantorix-local" + (missing ? " — " + missing : ""), () => {
  let service: LocalService;
  let upstream: LoopbackServer;
  let upstreamUp = true;
  let wb: Workbench;

  beforeAll(async () => {
    service = await startLocalService();
    upstream = await startLoopbackServer((request) => {
      if (!upstreamUp) return { status: 401, body: JSON.stringify({ error: { message: "key expired" } }) };
      if (request.url.endsWith("/models"))
        return {
          body: JSON.stringify({ object: "list", data: [{ id: "loop-coder-1" }, { id: "loop-chat-2" }] }),
        };
      return { status: 404, body: "{}" };
    });
    const client = new GatewayClient({ baseUrl: service.origin, fetchImpl: fetch });
    const email = "picker@corvane.test";
    await client.sendCode(email);
    client.setToken((await client.loginCode(email, await service.codeFor(email)))!.session!);

    const world = fakeWorld();
    world.deps.gateway = client;
    world.deps.loadCatalogue = async () => [];
    const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
    s.engine.catalogue.value = [{ id: "deepseek-v4-pro", name: "DeepSeek V4 Pro", vendor: "DeepSeek" }];
    wb = { state: s, derived: createDerived(s), deps: world.deps };
  }, 30_000);
  afterAll(async () => {
    await upstream?.close();
    await service?.stop();
  });

  let p: PickerSession;

  it("connects a key, whose models then fill the list", async () => {
    p = createPickerSession(wb);
    startPickerSession(p);
    await until(() => p.keysLoaded.value && p.serviceProviders.value.length > 0, "keys and providers");
    expect(p.pool.value.map((m) => m.id)).toEqual(["deepseek-v4-pro"]);

    openProvider(p, builtinProvider("deepseek")!, false);
    p.form.key.value = "sk-loop-0123456789abcdef";
    p.form.baseUrl.value = upstream.origin + "/v1";
    p.form.label.value = "本机上游";
    await connectKey(p);
    expect(p.form.error.value).toBe("");
    expect(p.view.value).toBe("list");
    expect(p.banner.value?.text).toMatch(/ · DeepSeek 的模型已接入网关$/);

    await until(() => p.keys.value[0]?.verify_state === "valid", "automatic verification");
    expect(upstream.requests.some((r) => r.url === "/v1/models")).toBe(true);
    // before the first good check the service lists the provider's catalogue models
    await until(() => p.pool.value.some((m) => m.id === "loop-coder-1"), "the upstream's models");
    expect(p.sections.value.groups.map((g) => [g.provider.id, g.models.map((m) => m.id)])).toEqual([
      ["deepseek", ["loop-coder-1", "loop-chat-2"]],
    ]);
    expect(p.keys.value[0]).toMatchObject({ provider: "deepseek", status: "active" });
  });

  it("re-verifies: a failing upstream shows in the key's state, a good one clears it", async () => {
    const keyId = p.keys.value[0].id;
    upstreamUp = false;
    await reverifyKey(p, keyId);
    expect(p.banner.value?.tone).toBe("error");
    await settle();
    upstreamUp = true;
    await reverifyKey(p, keyId);
    expect(p.banner.value).toEqual({ text: "已重新验证", tone: "ok" });
    expect(p.keys.value[0].verify_state).toBe("valid");
  });

  it("disconnects the key: its models leave the list", async () => {
    await revokeKey(p, p.keys.value[0].id);
    expect(p.banner.value).toEqual({ text: "已断开该提供商", tone: "ok" });
    expect(p.keys.value[0].status).toBe("revoked");
    expect(p.pool.value.map((m) => m.id)).toEqual(["deepseek-v4-pro"]);
  });
});

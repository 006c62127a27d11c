import { describe, expect, it } from "vitest";

import {
  buildAccountSnapshot,
  maskKey,
  restoreSignIn,
  SAVE_FAILED_NOTICE,
  saveGatewaySettings,
  signedIn,
  signOut,
  SIGN_IN_LIFETIME_MS,
} from "./account";
import type { Workbench } from "../context";
import { TABS_KEY } from "../history/saved-tabs";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState } from "../state";
import { fakeWorld, HttpError, type FakeWorld } from "../testing/fakes";

function setup(stored: Record<string, string> = {}): { world: FakeWorld; wb: Workbench } {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  return { world, wb: { state: s, derived: createDerived(s), deps: world.deps } };
}

describe("maskKey", () => {
  it.each([
    ["", ""],
    [null, ""],
    ["vx-123456789", "vx-123456789"],
    ["vx-1234567890", "vx-1234567••••••7890"],
  ])("%j → %j", (key, masked) => expect(maskKey(key)).toBe(masked));
});

describe("buildAccountSnapshot", () => {
  it("fills names, plan and usage from the replies", () => {
    const snap = buildAccountSnapshot(
      {
        user: { id: 3, email: "mei@example.com" },
        subscription: { plan: "pro" },
        plans: [{ id: "pro", name: "专业版" }],
      },
      { token: "vx-abcdefghijklmnop" },
      { summary: { total_tokens: 5000, cost_micro_usd: 123456 } },
      "http://svc/v1",
    );
    expect(snap.user).toEqual({ id: 3, email: "mei@example.com", name: "mei" });
    expect(snap.subscription).toEqual({ plan: "pro", name: "专业版", active: false, expires_at: null });
    expect(snap.usage).toEqual({ currency: "USD", month_tokens: 5000, month_cost_cents: 12 });
    expect(snap.gateway).toEqual({
      base_url: "http://svc/v1",
      key: "vx-abcdefghijklmnop",
      key_masked: "vx-abcdefg••••••mnop",
    });
    expect(snap.models).toHaveLength(4);
  });

  it("an account without subscription is on Free; missing replies count as none", () => {
    const snap = buildAccountSnapshot({ user: { email: "a@b" } }, null, null, "http://svc/v1");
    expect([snap.subscription.plan, snap.subscription.name]).toEqual(["free", "Free"]);
    expect([snap.usage.month_tokens, snap.gateway.key, snap.gateway.key_masked]).toEqual([0, "", ""]);
  });
});

describe("start-up restore", () => {
  const now = Date.UTC(2026, 0, 10, 12);
  const renewed = String(now + SIGN_IN_LIFETIME_MS);

  it.each([
    ["no stored session", {}, null, "anon", {}],
    [
      "an expired session",
      { session: "t", "session.expires": String(now - 1), gateway: "vx-old" },
      null,
      "anon",
      {},
    ],
    [
      "a valid session",
      { session: "t", "session.expires": String(now + 1000) },
      null,
      "ready",
      { session: "t", "session.expires": renewed, gateway: "vx-abcdefghijklmnop" },
    ],
    [
      "a non-numeric expiry",
      { session: "t", "session.expires": "soon" },
      null,
      "ready",
      { session: "t", "session.expires": renewed, gateway: "vx-abcdefghijklmnop" },
    ],
    [
      "a refused session (401)",
      { session: "t", "session.expires": String(now + 1000) },
      new HttpError(401, "登录已过期"),
      "anon",
      {},
    ],
    [
      "a refused session (403)",
      { session: "t", gateway: "vx-x" },
      new HttpError(403, "forbidden"),
      "anon",
      {},
    ],
    [
      "no network",
      { session: "t", "session.expires": String(now + 1000) },
      new HttpError(0, "网络不可用，请稍后重试"),
      "anon",
      { session: "t", "session.expires": String(now + 1000) },
    ],
  ])("%s", async (_name, vault, accountFailure, state, vaultAfter) => {
    const { world, wb } = setup();
    for (const [k, v] of Object.entries(vault)) world.keychain.data.set(k, v);
    world.gateway.accountFailure = accountFailure;
    await restoreSignIn(wb);
    expect(wb.state.account.signIn.value).toBe(state);
    expect(Object.fromEntries(world.keychain.data)).toEqual(vaultAfter);
    if (state === "anon") expect(wb.state.account.gatewayKey.value).toBe("");
    if (state === "anon" && Object.keys(vaultAfter).length === 0 && Object.keys(vault).length) {
      expect(world.gateway.token).toBeNull();
    }
  });

  it("a restore whose screen has gone changes nothing", async () => {
    const { world, wb } = setup();
    world.keychain.data.set("session", "t");
    await restoreSignIn(wb, () => false);
    expect(wb.state.account.signIn.value).toBe("loading");
  });

  it("a failing expiry write does not stay on loading", async () => {
    const { world, wb } = setup();
    world.keychain.data.set("session", "t");
    world.keychain.failSet = true;
    await restoreSignIn(wb);
    expect(wb.state.account.signIn.value).toBe("anon");
    expect(world.keychain.data.get("session")).toBe("t");
  });
});

describe("signed-in handler", () => {
  it.each([
    [true, "1", { session: "sess-1", gateway: "vx-abcdefghijklmnop" }],
    [false, "0", {}],
  ])("remember %s", async (remember, stored, vault) => {
    const { world, wb } = setup();
    world.keychain.data.set("session", "old");
    wb.state.account.previewMode.value = true;
    await signedIn(wb, "sess-1", remember);
    const { "session.expires": expires, ...rest } = Object.fromEntries(world.keychain.data);
    expect(rest).toEqual(vault);
    expect(expires).toBe(remember ? String(world.now.ms + SIGN_IN_LIFETIME_MS) : undefined);
    expect(world.store.data.get("corvane.rememberSession")).toBe(stored);
    expect([wb.state.account.signIn.value, wb.state.account.previewMode.value]).toEqual(["ready", false]);
    expect(wb.state.account.gatewayKey.value).toBe("vx-abcdefghijklmnop");
    expect(world.gateway.token).toBe("sess-1");
  });

  it("a failing vault keeps the sign-in for this run with a notice", async () => {
    const { world, wb } = setup();
    world.keychain.failSet = true;
    await signedIn(wb, "sess-1", true);
    expect(wb.state.account.signIn.value).toBe("ready");
    expect(wb.state.views.errorBar.value).toBe(SAVE_FAILED_NOTICE);
  });

  it("a failing account request is passed back and nothing is stored", async () => {
    const { world, wb } = setup();
    world.gateway.accountFailure = new HttpError(500, "服务暂时不可用");
    await expect(signedIn(wb, "sess-1", true)).rejects.toThrow("服务暂时不可用");
    expect(world.keychain.data.size).toBe(0);
    expect(wb.state.account.signIn.value).toBe("loading");
  });
});

describe("sign-out", () => {
  it("logs out, forgets the engine, deletes the vault entries in order and clears the state", async () => {
    const { world, wb } = setup();
    await signedIn(wb, "sess-1", true);
    wb.state.conversation.conversations.value = [{ id: "c", title: "t", updated_at: 1, messages: [] }];
    wb.state.conversation.openId.value = "c";
    world.keychain.log = [];
    await signOut(wb);
    expect(world.gateway.calls.at(-1)).toBe("logout");
    expect(world.host.log).toContain("forget");
    expect(world.keychain.log).toEqual(["delete session", "delete session.expires", "delete gateway"]);
    expect(world.keychain.data.size).toBe(0);
    expect(world.gateway.token).toBeNull();
    expect(wb.state.account.signIn.value).toBe("anon");
    expect([wb.state.account.account.value, wb.state.account.gatewayKey.value]).toEqual([null, ""]);
    expect([wb.state.conversation.conversations.value, wb.state.conversation.openId.value]).toEqual([
      [],
      null,
    ]);
  });

  it("keeps nothing of the conversations, saved or held, but the ids of the account's sessions", async () => {
    const owned = JSON.stringify(["ses_1"]);
    const { world, wb } = setup({ [TABS_KEY]: "{}", "corvane.sessions.7": owned });
    await signedIn(wb, "sess-1", true);
    const { conversation, history } = wb.state;
    conversation.conversations.value = [{ id: "c", title: "秘密", updated_at: 1, messages: [] }];
    conversation.thread.value = [{ id: "u-1", role: "user", text: "秘密", created_at: 1 }];
    conversation.composerText.value = "秘密的草稿";
    conversation.engineSessions.value = { c: "ses_1" };
    conversation.sessionCosts.value = { c: 0.5 };
    history.entries.value = [{ session: "ses_1", title: "秘密", updated: 1 }];
    history.texts.value = { ses_1: { updated: 1, messages: [{ id: "m", text: "秘密" }] } };
    history.restoring.value = { c: "loading" };
    history.focus.value = { conversationId: "c", messageId: "m", query: "秘密" };
    history.find.value = { query: "秘密", index: 0 };
    await signOut(wb);
    const held = (store: object) =>
      JSON.stringify(Object.values(store).map((v: { value: unknown }) => v.value));
    expect(held(conversation) + held(history)).not.toMatch(/秘密|ses_1|"c"/);
    expect([world.store.data.has(TABS_KEY), world.store.data.get("corvane.sessions.7")]).toEqual([
      false,
      owned,
    ]);
  });
});

describe("gateway settings", () => {
  it.each([
    ["保存", " vx-new ", " http://gw.test/ ", " qwen3.6-max ", "vx-new", "http://gw.test/", "qwen3.6-max"],
    ["清除密钥", "", "", "", "", "http://service.test", "deepseek-v4-pro"],
  ])("%s", async (_name, key, address, model, k, a, m) => {
    const { world, wb } = setup();
    wb.state.engine.chatModel.value = "x";
    wb.state.views.gatewaySettings.value = true;
    saveGatewaySettings(wb, key, address, model);
    await Promise.resolve();
    expect([
      wb.state.account.gatewayKey.value,
      wb.state.account.gatewayAddress.value,
      wb.state.engine.engineModel.value,
    ]).toEqual([k, a, m]);
    expect(world.store.data.get("corvane.apiBase")).toBe(a);
    expect(world.store.data.get("corvane.agentModel")).toBe(m);
    expect(world.keychain.data.get("gateway")).toBe(k || undefined);
    expect([wb.state.engine.chatModel.value, wb.state.views.gatewaySettings.value]).toEqual(["", false]);
  });
});

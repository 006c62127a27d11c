// Sign-in and account: restoring a stored sign-in, installing a session, signing out, and the
// gateway settings. The session token lives in the vault; the key in use always comes from the
// service (or the settings dialog) for the current run.
import type { Workbench } from "../context";
import type { AccountReply, GatewayTokenReply, UsageSummaryReply } from "../../gateway/types";
import { gatewayBase } from "../derived";
import { TABS_KEY } from "../history/saved-tabs";
import { BUILTIN_MODELS } from "../preview/preview-data";
import { DEFAULT_ENGINE_MODEL, SettingKey } from "../settings/settings";
import { batch } from "../signals";
import type { AccountSnapshot } from "../types";

export const SIGN_IN_LIFETIME_MS = 2_592_000_000;

export const Vault = { session: "session", expires: "session.expires", gateway: "gateway" } as const;

export const SAVE_FAILED_NOTICE = "登录成功，但本地登录信息保存失败；本次登录只在当前窗口有效。";

export function maskKey(key: string | null | undefined): string {
  if (!key) return "";
  if (key.length <= 12) return key;
  return key.slice(0, 10) + "••••••" + key.slice(-4);
}

export function buildAccountSnapshot(
  accountReply: AccountReply | null | undefined,
  tokenReply: GatewayTokenReply | null | undefined,
  usageReply: UsageSummaryReply | null | undefined,
  fallbackGatewayBase: string,
): AccountSnapshot {
  const user = accountReply?.user;
  const subscription = accountReply?.subscription;
  const email = user?.email ?? "";
  const plan = subscription?.plan || "free";
  const planName = accountReply?.plans?.find((p) => p.id === plan)?.name ?? "";
  const summary = usageReply?.summary;
  const key = tokenReply?.token ?? "";
  return {
    user: {
      id: user?.id ?? "",
      email,
      name: user?.name || email.split("@")[0],
    },
    subscription: {
      plan,
      name: planName || plan.charAt(0).toUpperCase() + plan.slice(1),
      active: Boolean(subscription?.active),
      expires_at: subscription?.expires_at ?? null,
    },
    usage: {
      currency: "USD",
      month_tokens: summary?.total_tokens ?? 0,
      month_cost_cents: Math.round((summary?.cost_micro_usd ?? 0) / 10000),
    },
    models: [...BUILTIN_MODELS],
    gateway: {
      base_url: tokenReply?.base_url || fallbackGatewayBase,
      key,
      key_masked: maskKey(key),
    },
  };
}

/** Install a session token and load the account; fails when the account request fails. */
export async function applySession(wb: Workbench, token: string): Promise<void> {
  const { state, deps } = wb;
  deps.gateway.setToken(token);
  const [accountReply, tokenReply, usageReply] = await Promise.all([
    deps.gateway.account(),
    deps.gateway.gatewayToken().catch(() => null),
    deps.gateway.usageSummary(720).catch(() => null),
  ]);
  const snapshot = buildAccountSnapshot(
    accountReply,
    tokenReply,
    usageReply,
    gatewayBase(null, state.account.gatewayAddress.peek()),
  );
  batch(() => {
    state.account.account.value = snapshot;
    state.account.gatewayKey.value = snapshot.gateway.key;
    state.views.errorBar.value = null;
  });
  if (snapshot.gateway.key) void deps.keychain.set(Vault.gateway, snapshot.gateway.key).catch(() => {});
}

async function forgetStoredSignIn(wb: Workbench): Promise<void> {
  await wb.deps.keychain.delete(Vault.session);
  await wb.deps.keychain.delete(Vault.expires);
  await wb.deps.keychain.delete(Vault.gateway);
}

function expiryFromNow(wb: Workbench): string {
  return String(wb.deps.clock.now() + SIGN_IN_LIFETIME_MS);
}

function httpStatus(error: unknown): number {
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status === "number" ? status : 0;
}

/**
 * Start-up restore: a stored session within its 30 days is applied again and renewed; an expired
 * or refused one is deleted; any other failure keeps it for the next start.
 * `isCurrent` turns false when the screen that started the restore is gone.
 */
export async function restoreSignIn(wb: Workbench, isCurrent: () => boolean = () => true): Promise<void> {
  const { state: s, deps } = wb;
  const setState = (state: "anon" | "ready") => {
    if (isCurrent()) s.account.signIn.value = state;
  };
  const [token, expiresText] = await Promise.all([
    deps.keychain.get(Vault.session),
    deps.keychain.get(Vault.expires),
  ]);
  if (!isCurrent()) return;
  if (!token) return setState("anon");
  const expires = expiresText && /^\s*\d+(\.\d+)?\s*$/.test(expiresText) ? Number(expiresText) : null;
  if (expires !== null && expires < deps.clock.now()) {
    await forgetStoredSignIn(wb);
    deps.gateway.setToken(null);
    return setState("anon");
  }
  try {
    if (expires === null) await deps.keychain.set(Vault.expires, expiryFromNow(wb));
    await applySession(wb, token);
    await deps.keychain.set(Vault.expires, expiryFromNow(wb));
    setState("ready");
  } catch (error) {
    const status = httpStatus(error);
    if (status === 401 || status === 403) {
      await forgetStoredSignIn(wb);
      deps.gateway.setToken(null);
    }
    // a session applied before the expiry write failed must not keep the engine running
    // behind the sign-in screen
    if (isCurrent()) {
      batch(() => {
        s.account.account.value = null;
        s.account.gatewayKey.value = "";
      });
    }
    setState("anon");
  }
}

/** After every successful sign-in route. A failed `applySession` is thrown back to the screen. */
export async function signedIn(wb: Workbench, token: string, remember = true): Promise<void> {
  const { state, deps } = wb;
  await applySession(wb, token);
  deps.settings.write(SettingKey.rememberSession, remember ? "1" : "0");
  try {
    if (remember) {
      await deps.keychain.set(Vault.session, token);
      await deps.keychain.set(Vault.expires, expiryFromNow(wb));
    } else {
      await forgetStoredSignIn(wb);
    }
  } catch {
    state.views.errorBar.value = SAVE_FAILED_NOTICE;
  }
  batch(() => {
    state.account.previewMode.value = false;
    state.account.signIn.value = "ready";
  });
}

export async function signOut(wb: Workbench): Promise<void> {
  const { state, deps } = wb;
  await deps.gateway.logout().catch(() => {});
  await deps.host.engineForget().catch(() => {});
  await forgetStoredSignIn(wb).catch(() => {});
  deps.gateway.setToken(null);
  // Conversations are not kept past sign-out: the next account must not find them, here or
  // after a restart. (The engine keeps the sessions; the history shows each account its own.)
  deps.settings.write(TABS_KEY, "");
  batch(() => {
    state.account.account.value = null;
    state.conversation.conversations.value = [];
    state.conversation.openId.value = null;
    state.conversation.thread.value = [];
    state.conversation.composerText.value = "";
    state.conversation.engineSessions.value = {};
    state.conversation.sessionCosts.value = {};
    state.history.entries.value = [];
    state.history.texts.value = {};
    state.history.restoring.value = {};
    state.history.focus.value = null;
    state.history.find.value = null;
    state.history.error.value = "";
    state.account.gatewayKey.value = "";
    state.account.previewMode.value = false;
    state.account.signIn.value = "anon";
  });
}

/** "保存" and "清除密钥" of the gateway settings dialog. */
export function saveGatewaySettings(wb: Workbench, key: string, address: string, model: string): void {
  const { state, deps } = wb;
  const k = key.trim();
  const a = address.trim() || deps.serviceOrigin;
  const m = model.trim() || DEFAULT_ENGINE_MODEL;
  if (k) void deps.keychain.set(Vault.gateway, k).catch(() => {});
  else void deps.keychain.delete(Vault.gateway).catch(() => {});
  deps.settings.write(SettingKey.apiBase, a);
  deps.settings.write(SettingKey.agentModel, m);
  batch(() => {
    state.account.gatewayKey.value = k;
    state.account.gatewayAddress.value = a;
    state.engine.engineModel.value = m;
    state.engine.chatModel.value = "";
    state.views.gatewaySettings.value = false;
  });
}

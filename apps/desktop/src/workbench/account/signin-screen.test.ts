import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { ServiceConfig } from "../../gateway/types";
import type { Workbench } from "../context";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { CODE_SENT_TEXT, createSignInScreen, NO_SESSION_TEXT, type SignInScreenModel } from "./signin-screen";
import { createWorkbenchState } from "../state";
import { fakeWorld, settle, type FakeWorld } from "../testing/fakes";

let screen: SignInScreenModel | null = null;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  screen?.dispose();
  vi.useRealTimers();
});

function setup(stored: Record<string, string> = {}): {
  world: FakeWorld;
  wb: Workbench;
  m: SignInScreenModel;
} {
  const world = fakeWorld(stored);
  const s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
  const wb = { state: s, derived: createDerived(s), deps: world.deps };
  screen = createSignInScreen(wb, () => (s.account.previewMode.value = true));
  return { world, wb, m: screen };
}

describe("sign-in screen", () => {
  it.each([
    [{}, true],
    [{ "corvane.rememberSession": "1" }, true],
    [{ "corvane.rememberSession": "0" }, false],
  ])("the tick starts from %j", (stored, ticked) => {
    expect(setup(stored).m.remember.value).toBe(ticked);
  });

  it.each([
    [{ alipay_login: false }, false, false],
    [{ google_login: true }, true, true],
    [{ alipay_login: "no", google_login: "yes" }, true, false],
  ])("config %j → alipay %s, google %s", async (config, alipay, google) => {
    const { world, m } = setup();
    world.gateway.config = async () => config as ServiceConfig;
    await m.loadConfig();
    expect([m.alipayEnabled.value, m.googleEnabled.value]).toEqual([alipay, google]);
  });

  it("a sent code counts down 60 seconds", async () => {
    const { world, m } = setup();
    m.email.value = "  lin@example.com ";
    await m.sendCode();
    expect(world.gateway.calls).toEqual(["sendCode lin@example.com"]);
    expect([m.countdown.value, m.status.value?.text, m.canSendCode.value]).toEqual([
      60,
      CODE_SENT_TEXT,
      false,
    ]);
    vi.advanceTimersByTime(59_000);
    expect(m.countdown.value).toBe(1);
    vi.advanceTimersByTime(1000);
    expect([m.countdown.value, m.canSendCode.value]).toEqual([0, true]);
  });

  it("submits the code route and signs in with the tick", async () => {
    const { world, wb, m } = setup();
    m.email.value = "lin@example.com";
    expect(m.canSubmit.value).toBe(false);
    m.code.value = " 123456 ";
    await m.submit();
    expect(world.gateway.calls).toContain("loginCode");
    expect(wb.state.account.signIn.value).toBe("ready");
    expect(world.keychain.data.get("session")).toBe("sess-1");
  });

  it("a reply without session keeps the screen", async () => {
    const { world, wb, m } = setup();
    world.gateway.sessionReply = {};
    m.tab.value = "password";
    m.email.value = "lin@example.com";
    m.password.value = " pw ";
    await m.submit();
    expect(m.status.value?.text).toBe(NO_SESSION_TEXT);
    expect(wb.state.account.signIn.value).toBe("loading");
    expect(m.busy.value).toBe(false);
  });

  it("a failing route shows its text", async () => {
    const { world, m } = setup();
    world.gateway.loginCode = async () => {
      throw new Error("验证码错误");
    };
    m.email.value = "a@b";
    m.code.value = "1";
    await m.submit();
    expect(m.status.value).toEqual({ text: "验证码错误", error: true });
  });

  it("the Alipay scan polls every 2 seconds until ready, then signs in", async () => {
    const { world, wb, m } = setup();
    const answers = [{ status: "waiting" }, null, { status: "ready", ticket: "tk" }];
    const polls: string[] = [];
    world.deps.alipay.poll = async (state) => {
      polls.push(state);
      const answer = answers.shift();
      if (!answer) throw new Error("offline");
      return answer;
    };
    await m.startAlipay();
    expect(m.overlay.value).toMatchObject({ status: "pending", state: "st1" });
    expect(m.overlay.value?.svg).toContain("http://service.test/scan/1");
    expect(m.busy.value).toBe(false);
    await vi.advanceTimersByTimeAsync(6000);
    await settle();
    expect(polls).toEqual(["st1", "st1", "st1"]);
    expect(world.gateway.calls).toContain("alipayTicket");
    expect(wb.state.account.signIn.value).toBe("ready");
    expect(m.overlay.value).toBeNull();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls).toHaveLength(3);
  });

  it.each([
    [{ status: "expired" }, "二维码已过期，请重新生成"],
    [{ status: "error", error: "用户拒绝授权" }, "用户拒绝授权"],
  ])("a scan answered %j shows %s and stops polling", async (answer, text) => {
    const { world, m } = setup();
    let polls = 0;
    world.deps.alipay.poll = async () => (polls++, answer);
    await m.startAlipay();
    await vi.advanceTimersByTimeAsync(4000);
    expect(m.overlay.value).toMatchObject({ status: "error", error: text });
    expect(polls).toBe(1);
  });

  it("a failed scan start opens no overlay", async () => {
    const { world, m } = setup();
    world.deps.alipay.start = async () => {
      throw new Error("二维码生成失败，请稍后重试");
    };
    await m.startAlipay();
    expect(m.overlay.value).toBeNull();
    expect(m.status.value).toEqual({ text: "二维码生成失败，请稍后重试", error: true });
  });

  it("Google asks the host with the client's origin", async () => {
    const { world, wb, m } = setup();
    const bases: string[] = [];
    world.host.googleLogin = async (base: string) => (bases.push(base), "tk");
    await m.signInWithGoogle();
    expect(bases).toEqual(["http://service.test"]);
    expect(wb.state.account.signIn.value).toBe("ready");
  });
});

// State and steps of the sign-in screen: the e-mail code and password form, and the Alipay scan
// and Google routes. One busy flag covers the whole screen; timers stop when the screen goes.
import type { SessionReply } from "../../gateway/types";
import { signedIn } from "./account";
import type { Workbench } from "../context";
import { errorText } from "../text/error-text";
import { createScanFlow, type ScanOverlay } from "./signin-scan";
import { SettingKey } from "../settings/settings";
import { batch, computed, signal, type ReadonlySignal, type Signal } from "../signals";

export const CODE_COUNTDOWN_SECONDS = 60;
export const NO_SESSION_TEXT = "登录成功，但服务端没有返回会话令牌；请更新服务端后重试。";
export const CODE_SENT_TEXT = "验证码已发送，请查收邮箱（也看一下垃圾箱）。";

export type SignInTab = "code" | "password";

export interface SignInScreenModel {
  tab: Signal<SignInTab>;
  email: Signal<string>;
  code: Signal<string>;
  password: Signal<string>;
  remember: Signal<boolean>;
  busy: Signal<boolean>;
  status: Signal<{ text: string; error: boolean } | null>;
  countdown: Signal<number>;
  alipayEnabled: Signal<boolean>;
  googleEnabled: Signal<boolean>;
  overlay: Signal<ScanOverlay | null>;
  canSubmit: ReadonlySignal<boolean>;
  canSendCode: ReadonlySignal<boolean>;
  loadConfig(): Promise<void>;
  sendCode(): Promise<void>;
  submit(): Promise<void>;
  startAlipay(): Promise<void>;
  cancelScan(): void;
  signInWithGoogle(): Promise<void>;
  later(): void;
  dispose(): void;
}

export function createSignInScreen(wb: Workbench, enterPreview: () => void): SignInScreenModel {
  const { deps } = wb;
  const { timers } = deps;
  let gone = false;
  let countdownTimer: unknown = null;

  const m = {
    tab: signal<SignInTab>("code"),
    email: signal(""),
    code: signal(""),
    password: signal(""),
    remember: signal(deps.settings.read(SettingKey.rememberSession) !== "0"),
    busy: signal(false),
    status: signal<{ text: string; error: boolean } | null>(null),
    countdown: signal(0),
    alipayEnabled: signal(true),
    googleEnabled: signal(false),
  };
  const scan = createScanFlow(wb, m.remember, m.status);

  const info = (text: string) => (m.status.value = { text, error: false });
  const fail = (error: unknown) => (m.status.value = { text: errorText(error), error: true });

  const canSubmit = computed(
    () =>
      !m.busy.value &&
      m.email.value.trim() !== "" &&
      (m.tab.value === "code" ? m.code.value.trim() !== "" : m.password.value !== ""),
  );
  const canSendCode = computed(() => !m.busy.value && m.countdown.value === 0 && m.email.value.trim() !== "");

  /** Runs a route under the busy flag; nothing starts while another route runs. */
  async function route(start: string | null, body: () => Promise<void>): Promise<void> {
    if (m.busy.peek()) return;
    batch(() => {
      m.busy.value = true;
      m.status.value = start ? { text: start, error: false } : null;
    });
    try {
      await body();
    } catch (error) {
      if (!gone) fail(error);
    } finally {
      m.busy.value = false;
    }
  }

  async function finish(reply: SessionReply | undefined): Promise<void> {
    const token = reply?.session;
    if (!token) return void info(NO_SESSION_TEXT);
    await signedIn(wb, token, m.remember.peek());
  }

  return {
    ...m,
    overlay: scan.overlay,
    canSubmit,
    canSendCode,

    async loadConfig() {
      try {
        const config = await deps.gateway.config();
        if (gone) return;
        batch(() => {
          m.alipayEnabled.value = config?.alipay_login !== false;
          m.googleEnabled.value = config?.google_login === true;
        });
      } catch {
        // keep the initial choice
      }
    },

    async sendCode() {
      if (!canSendCode.peek()) return;
      await route(null, async () => {
        await deps.gateway.sendCode(m.email.peek().trim(), "login");
        if (gone) return;
        m.countdown.value = CODE_COUNTDOWN_SECONDS;
        countdownTimer = timers.setInterval(() => {
          m.countdown.value = Math.max(0, m.countdown.peek() - 1);
          if (m.countdown.peek() === 0) {
            timers.clearInterval(countdownTimer);
            countdownTimer = null;
          }
        }, 1000);
        info(CODE_SENT_TEXT);
      });
    },

    async submit() {
      if (!canSubmit.peek()) return;
      await route(null, async () => {
        const email = m.email.peek().trim();
        const reply =
          m.tab.peek() === "code"
            ? await deps.gateway.loginCode(email, m.code.peek().trim())
            : await deps.gateway.login(email, m.password.peek());
        await finish(reply);
      });
    },

    async startAlipay() {
      await route("正在生成支付宝二维码…", scan.start);
    },

    cancelScan() {
      scan.cancel();
    },

    async signInWithGoogle() {
      await route("正在打开 Google 授权页面…", async () => {
        const ticket = await deps.host.googleLogin(deps.gateway.baseUrl);
        await finish(await deps.gateway.googleTicket(ticket));
      });
    },

    later() {
      if (!m.busy.peek()) enterPreview();
    },

    dispose() {
      gone = true;
      scan.dispose();
      if (countdownTimer !== null) timers.clearInterval(countdownTimer);
    },
  };
}

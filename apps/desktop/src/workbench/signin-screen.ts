// State and steps of the sign-in screen: e-mail code, password, Alipay scan and Google routes.
// One busy flag covers the whole screen; timers stop when the screen goes.
import { signedIn } from "./account";
import type { Workbench } from "./context";
import type { Reply } from "./deps";
import { errorText } from "./error-text";
import { SettingKey } from "./settings";
import { batch, computed, signal, type ReadonlySignal, type Signal } from "./signals";

export const CODE_COUNTDOWN_SECONDS = 60;
export const SCAN_POLL_MS = 2000;
export const NO_SESSION_TEXT = "登录成功，但服务端没有返回会话令牌；请更新服务端后重试。";
export const CODE_SENT_TEXT = "验证码已发送，请查收邮箱（也看一下垃圾箱）。";

export type SignInTab = "code" | "password";

export interface ScanOverlay {
  svg: string;
  state: string;
  status: "pending" | "ready" | "error";
  error: string;
}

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

function session(reply: Reply): string {
  const token = reply?.session;
  return typeof token === "string" ? token : "";
}

export function createSignInScreen(wb: Workbench, enterPreview: () => void): SignInScreenModel {
  const { deps } = wb;
  const { timers } = deps;
  let gone = false;
  let countdownTimer: unknown = null;
  let pollTimer: unknown = null;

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
    overlay: signal<ScanOverlay | null>(null),
  };

  const info = (text: string) => (m.status.value = { text, error: false });
  const fail = (error: unknown) => (m.status.value = { text: errorText(error), error: true });

  const stopPoll = () => {
    if (pollTimer !== null) timers.clearInterval(pollTimer);
    pollTimer = null;
  };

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

  async function finish(reply: Reply): Promise<void> {
    const token = session(reply);
    if (!token) return void info(NO_SESSION_TEXT);
    await signedIn(wb, token, m.remember.peek());
  }

  async function pollOnce(state: string): Promise<void> {
    let reply: Reply;
    try {
      reply = await deps.alipay.poll(state);
    } catch {
      return; // the next tick tries again
    }
    const status = reply?.status;
    if (status === "ready" && typeof reply?.ticket === "string") {
      stopPoll();
      const overlay = m.overlay.peek();
      if (overlay) m.overlay.value = { ...overlay, status: "ready" };
      try {
        const ticketReply = await deps.gateway.alipayTicket(reply.ticket);
        if (session(ticketReply)) {
          await signedIn(wb, session(ticketReply), m.remember.peek());
          m.overlay.value = null;
        }
      } catch {
        // the overlay keeps its "ready" text until cancelled
      }
    } else if (status === "error" || status === "expired") {
      stopPoll();
      const overlay = m.overlay.peek();
      const text = typeof reply?.error === "string" && reply.error ? reply.error : "二维码已过期，请重新生成";
      if (overlay) m.overlay.value = { ...overlay, status: "error", error: text };
    }
  }

  return {
    ...m,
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
      await route("正在生成支付宝二维码…", async () => {
        m.overlay.value = null;
        stopPoll();
        const start = await deps.alipay.start();
        const url = start?.url;
        if (typeof url !== "string" || !url) {
          const message = start?.message;
          throw new Error(typeof message === "string" && message ? message : "二维码生成失败，请稍后重试");
        }
        const svg = await deps.host.qrSvg(url);
        if (gone) return;
        const state = typeof start?.state === "string" ? start.state : "";
        batch(() => {
          m.overlay.value = { svg, state, status: "pending", error: "" };
          m.status.value = null;
        });
        stopPoll();
        pollTimer = timers.setInterval(() => void pollOnce(state), SCAN_POLL_MS);
      });
    },

    cancelScan() {
      stopPoll();
      m.overlay.value = null;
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
      stopPoll();
      if (countdownTimer !== null) timers.clearInterval(countdownTimer);
    },
  };
}

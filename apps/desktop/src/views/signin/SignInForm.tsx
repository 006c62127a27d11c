import { rovingMove } from "../../workbench/frame/roving";
import type { SignInScreenModel, SignInTab } from "../../workbench/account/signin-screen";
import { TextField } from "../TextField";

const ROUTES: [SignInTab, string][] = [
  ["code", "邮箱验证码"],
  ["password", "密码"],
];

export function SignInForm({ m }: { m: SignInScreenModel }) {
  const onCodeTab = m.tab.value === "code";
  const countdown = m.countdown.value;
  // Arrows switch the route and keep focus on the chosen tab.
  const onTabKey = (e: KeyboardEvent) => {
    const index = ROUTES.findIndex(([tab]) => tab === m.tab.value);
    const next = rovingMove(e.key, index, ROUTES.length);
    if (next === null) return;
    e.preventDefault();
    m.tab.value = ROUTES[next][0];
    (e.currentTarget as HTMLElement).querySelectorAll<HTMLElement>("[role=tab]")[next]?.focus();
  };
  return (
    <form
      class="signin-form"
      onSubmit={(e) => {
        e.preventDefault();
        void m.submit();
      }}
    >
      <div class="route-tabs" role="tablist" aria-label="登录方式" onKeyDown={onTabKey}>
        {ROUTES.map(([tab, label]) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={m.tab.value === tab}
            tabIndex={m.tab.value === tab ? 0 : -1}
            onClick={() => (m.tab.value = tab)}
          >
            {label}
          </button>
        ))}
      </div>
      <TextField
        label="邮箱"
        type="email"
        name="email"
        autoComplete="email"
        placeholder="name@example.com"
        value={m.email.value}
        onValue={(value) => (m.email.value = value)}
      />
      {onCodeTab ? (
        <label class="field">
          <span>验证码</span>
          <div class="code-row">
            <input
              name="code"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="邮箱收到的验证码"
              value={m.code.value}
              onInput={(e) => (m.code.value = e.currentTarget.value)}
            />
            <button
              type="button"
              class="ghost-button"
              disabled={!m.canSendCode.value}
              onClick={() => void m.sendCode()}
            >
              {countdown > 0 ? `${countdown}s` : "发送验证码"}
            </button>
          </div>
        </label>
      ) : (
        <TextField
          label="密码"
          type="password"
          name="password"
          autoComplete="current-password"
          placeholder="账号密码"
          value={m.password.value}
          onValue={(value) => (m.password.value = value)}
        />
      )}
      <label class="remember">
        <input
          type="checkbox"
          checked={m.remember.value}
          onChange={(e) => (m.remember.value = e.currentTarget.checked)}
        />
        <span>
          30 天内免登录
          <small>
            {m.remember.value
              ? "本机保存登录令牌，下次打开直接进入"
              : "只对本次打开有效，关闭应用后需重新登录"}
          </small>
        </span>
      </label>
      <button type="submit" class="primary-button wide" disabled={!m.canSubmit.value}>
        {m.busy.value ? "正在登录…" : "登录"}
      </button>
    </form>
  );
}

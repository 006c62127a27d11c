import { useEffect, useMemo } from "preact/hooks";

import { enterPreview } from "../../workbench/preview/preview";
import { createSignInScreen } from "../../workbench/account/signin-screen";
import { useApp } from "../app-context";
import { dragRegion } from "../frame/drag-region";
import { Logo } from "../Logo";
import { ProviderButtons } from "./ProviderButtons";
import { ScanOverlay } from "./ScanOverlay";
import { SignInForm } from "./SignInForm";

export function SignInScreen() {
  const { wb } = useApp();
  const m = useMemo(() => createSignInScreen(wb, () => enterPreview(wb, wb.loadedAt)), [wb]);
  useEffect(() => {
    void m.loadConfig();
    return () => m.dispose();
  }, [m]);
  const status = m.status.value;

  return (
    <main class="signin-screen" {...dragRegion(wb)} data-testid="signin-screen">
      <div class="signin-card">
        <Logo size={44} />
        <h1>登录 Corvane</h1>
        <p class="signin-intro">用 Vantorix 账号登录，可选择是否在本机保留登录状态。</p>
        <SignInForm m={m} />
        <ProviderButtons m={m} />
        {status && (
          <p class={"signin-status" + (status.error ? " is-error" : "")} role="status">
            {status.text}
          </p>
        )}
        <button type="button" class="link-button signin-later" onClick={() => m.later()}>
          稍后登录
        </button>
        {/* Each sentence wraps as a whole: a lone "录。" on the second line read as a fault. */}
        <p class="signin-note">
          <span>桌面端只保存登录令牌，不保存密码。</span>
          <span>忘记密码可直接用邮箱验证码登录。</span>
        </p>
      </div>
      {m.overlay.value && <ScanOverlay m={m} />}
    </main>
  );
}

import type { SignInScreenModel } from "../../workbench/account/signin-screen";

export function ProviderButtons({ m }: { m: SignInScreenModel }) {
  const alipay = m.alipayEnabled.value;
  const google = m.googleEnabled.value;
  if (!alipay && !google) return null;
  const busy = m.busy.value;
  return (
    <div class="provider-routes">
      <div class="divider">
        <span>或</span>
      </div>
      {alipay && (
        <button type="button" class="provider-button" disabled={busy} onClick={() => void m.startAlipay()}>
          <span class="provider-mark alipay">支</span>使用支付宝登录
        </button>
      )}
      {google && (
        <button
          type="button"
          class="provider-button"
          disabled={busy}
          onClick={() => void m.signInWithGoogle()}
        >
          <span class="provider-mark google">G</span>使用 Google 登录
        </button>
      )}
    </div>
  );
}

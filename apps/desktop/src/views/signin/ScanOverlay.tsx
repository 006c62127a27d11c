import type { SignInScreenModel } from "../../workbench/account/signin-screen";

const LINES = {
  pending: "打开支付宝 App，用「扫一扫」授权登录",
  ready: "已授权，正在登录…",
} as const;

export function ScanOverlay({ m }: { m: SignInScreenModel }) {
  const overlay = m.overlay.value;
  if (!overlay) return null;
  return (
    <div class="scan-backdrop" onClick={(e) => e.target === e.currentTarget && m.cancelScan()}>
      <div class="scan-card" role="dialog" aria-label="支付宝扫码登录">
        <h2>支付宝扫码登录</h2>
        {/* The one markup we insert: the QR image drawn by our own host. */}
        <div
          class={"scan-qr" + (overlay.status === "pending" ? "" : " is-dimmed")}
          dangerouslySetInnerHTML={{ __html: overlay.svg }}
        />
        <p class={"scan-line" + (overlay.status === "error" ? " is-error" : "")}>
          {overlay.status === "error" ? overlay.error : LINES[overlay.status]}
        </p>
        <p class="scan-hint">二维码在当前窗口内生成，不会打开浏览器</p>
        <div class="scan-actions">
          {overlay.status === "error" && (
            <button type="button" class="primary-button small" onClick={() => void m.startAlipay()}>
              重新生成
            </button>
          )}
          <button type="button" class="ghost-button" onClick={() => m.cancelScan()}>
            取消
          </button>
        </div>
      </div>
    </div>
  );
}

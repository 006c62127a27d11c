import { Logo } from "./Logo";

export function LoadingCard() {
  return (
    <div class="signin-screen" data-testid="loading-card">
      <div class="signin-card loading-card">
        <Logo size={44} />
        <h1>Corvane</h1>
        <p class="dim">正在恢复登录…</p>
      </div>
    </div>
  );
}

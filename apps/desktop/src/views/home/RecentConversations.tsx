import { recentConversations } from "../../workbench/home/home";
import { useApp } from "../app-context";

export function RecentConversations() {
  const { wb, conversations } = useApp();
  const now = Math.floor(wb.deps.clock.now() / 1000);
  const recent = recentConversations(wb.state.conversation.conversations.value, now);
  return (
    <section class="home-recent">
      <h2 class="home-section">最近会话</h2>
      {recent.length === 0 ? (
        <p class="home-empty">还没有会话。</p>
      ) : (
        recent.map((c) => (
          <button
            key={c.id}
            type="button"
            class="recent-row"
            data-testid="recent-conversation"
            onClick={() => conversations.open(c.id)}
          >
            <span class="recent-title">{c.title}</span>
            <span class="recent-when">{c.when}</span>
          </button>
        ))
      )}
    </section>
  );
}

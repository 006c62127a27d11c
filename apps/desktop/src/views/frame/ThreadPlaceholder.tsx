import { useApp } from "../app-context";

/** Stand-in for the thread and composer until they are mounted in the Main slot. */
export function ThreadPlaceholder() {
  const { wb } = useApp();
  const thread = wb.state.conversation.thread.value;
  return (
    <div class="thread-placeholder" data-testid="thread">
      <div class="message-column">
        {thread.map((m) => (
          <div key={m.id} class={"message-" + m.role} data-testid="thread-message">
            {m.text}
          </div>
        ))}
      </div>
    </div>
  );
}

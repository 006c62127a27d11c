// The compact command: the engine summarises the open conversation's session.
import { showFailure } from "../text/error-text";
import type { TurnKit } from "./runtime";
import { workspaceOf } from "../worktrees/workspace-of";

export const NOTHING_TO_COMPACT = "先在当前会话里发一条消息，再压缩上下文。";

export async function compactConversation(k: TurnKit): Promise<void> {
  const { s } = k.wb;
  const connection = s.engine.connection.value;
  const openId = s.conversation.openId.value;
  const sessionId = openId === null ? undefined : s.conversation.engineSessions.value[openId];
  if (!connection || !sessionId) {
    s.views.errorBar.value = NOTHING_TO_COMPACT;
    return;
  }
  try {
    await k.ports.engine.summarizeSession(
      connection,
      sessionId,
      workspaceOf(s, openId),
      s.engine.engineModel.value,
    );
  } catch (error) {
    showFailure(s.views, error);
  }
}

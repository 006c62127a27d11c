// The compact command: the engine summarises the open conversation's session.
import { showFailure } from "../text/error-text";
import type { TurnKit } from "./runtime";
import { workspaceOf } from "../worktrees/workspace-of";

export const NOTHING_TO_COMPACT = "先在当前会话里发一条消息，再压缩上下文。";

export async function compactConversation(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const connection = state.engine.connection.value;
  const openId = state.conversation.openId.value;
  const sessionId = openId === null ? undefined : state.conversation.engineSessions.value[openId];
  if (!connection || !sessionId) {
    state.views.errorBar.value = NOTHING_TO_COMPACT;
    return;
  }
  try {
    await k.ports.engine.summarizeSession(
      connection,
      sessionId,
      workspaceOf(state, openId),
      state.engine.engineModel.value,
    );
  } catch (error) {
    showFailure(state.views, error);
  }
}

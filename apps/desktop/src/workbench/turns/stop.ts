// Stopping the running turn from the send button's stop mark.
import { showFailure } from "../error-text";
import { batch } from "../signals";
import { endTurnAsStopped } from "./failure";
import { closeCurrentStream, type TurnKit } from "./runtime";
import { workspaceOf } from "../worktrees/workspace-of";

/**
 * Ends the running turn as stopped with what had streamed. The engine is told to abort the
 * session's turn, after which its prompt request returns and the turn clears busy; the direct
 * request and the preview's wait are cancelled. Shell commands run to their end.
 */
export function stopTurn(k: TurnKit): void {
  const turn = k.rt.turn;
  if (!turn || turn.stopped) return;
  const { s } = k.wb;
  turn.stopped = true;
  turn.abort.abort();
  batch(() => {
    endTurnAsStopped(k, turn);
    s.conversation.pendingPermissions.value = [];
    s.conversation.activity.value = null;
    s.conversation.waiting.value = null;
  });
  closeCurrentStream(k);
  const connection = s.engine.connection.value;
  if (connection && turn.engineSession) {
    k.ports.engine
      .abortSession(connection, turn.engineSession, workspaceOf(s, turn.conversationId))
      .catch((error: unknown) => {
        showFailure(s.views, error, { source: "engine" });
      });
  }
}

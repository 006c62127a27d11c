// Stopping a conversation's running turn from the send button's stop mark.
import { showFailure } from "../text/error-text";
import { batch } from "../signals";
import { endTurnAsStopped } from "./failure";
import { closeTurnStream, runningTurn, type RunningTurn, type TurnKit } from "./runtime";

/** Marks the turn stopped and clears what it shows; its request then changes nothing more. */
export function haltTurn(turn: RunningTurn, end: () => void): void {
  turn.stopped = true;
  turn.abort.abort();
  batch(() => {
    end();
    turn.state.pendingPermissions.value = [];
    turn.state.activity.value = null;
    turn.state.waiting.value = null;
  });
  closeTurnStream(turn);
}

/**
 * Ends the turn of `conversationId` (the open conversation by default) as stopped with what had
 * streamed. The engine is told to abort the session's turn, after which its prompt request
 * returns and the turn clears busy; the direct request and the preview's wait are cancelled.
 * Other conversations' turns go on. Command-mode commands run to their end.
 */
export function stopTurn(
  k: TurnKit,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): void {
  const turn = runningTurn(k, conversationId);
  if (!turn || turn.stopped) return;
  const { state: s } = k.wb;
  haltTurn(turn, () => endTurnAsStopped(k, turn));
  const connection = s.engine.connection.value;
  if (connection && turn.engineSession) {
    k.ports.engine.abortSession(connection, turn.engineSession, turn.workspace).catch((error: unknown) => {
      showFailure(turn.state, error, { source: "engine" });
    });
  }
}

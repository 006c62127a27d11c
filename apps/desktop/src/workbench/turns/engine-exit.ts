// A turn on the engine when the engine ends by itself: it ends at once as an error reply, keeping
// what had streamed, instead of waiting on a stream and a request that will never answer.
import { ENGINE_RESTARTING } from "../engine-health";
import { batch, effect, untracked } from "../signals";
import { endTurnWithFailure } from "./failure";
import { closeCurrentStream, type TurnKit } from "./runtime";

export function endTurnOnEngineExit(k: TurnKit): void {
  const turn = k.rt.turn;
  if (!turn || turn.stopped || !turn.onEngine) return;
  const { s } = k.wb;
  // Marked stopped so the failing request that follows changes nothing more.
  turn.stopped = true;
  turn.abort.abort();
  batch(() => {
    endTurnWithFailure(k, turn, turn.conversationId, new Error(ENGINE_RESTARTING));
    s.conversation.pendingPermissions.value = [];
    s.conversation.activity.value = null;
    s.conversation.waiting.value = null;
  });
  closeCurrentStream(k);
}

/** Ends the engine's running turn when the host reports that the engine ended. */
export function installTurnEndOnEngineExit(k: TurnKit): () => void {
  return effect(() => {
    if (k.wb.s.engine.health.value.state === "restarting") untracked(() => endTurnOnEngineExit(k));
  });
}

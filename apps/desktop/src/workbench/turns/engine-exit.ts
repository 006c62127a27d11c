// Turns on the engine when the engine ends by itself: each ends at once as an error reply, keeping
// what had streamed, instead of waiting on a stream and a request that will never answer.
import { ENGINE_RESTARTING } from "../agent/engine-health";
import { effect, untracked } from "../signals";
import { endTurnWithFailure } from "./failure";
import type { TurnKit } from "./runtime";
import { haltTurn } from "./stop";

export function endTurnOnEngineExit(k: TurnKit): void {
  for (const turn of [...k.rt.turns.values()]) {
    if (turn.stopped || !turn.onEngine) continue;
    // Marked stopped so the failing request that follows changes nothing more.
    haltTurn(turn, () => endTurnWithFailure(k, turn, turn.conversationId, new Error(ENGINE_RESTARTING)));
  }
}

/** Ends the engine's running turns when the host reports that the engine ended. */
export function installTurnEndOnEngineExit(k: TurnKit): () => void {
  return effect(() => {
    if (k.wb.state.engine.health.value.state === "restarting") untracked(() => endTurnOnEngineExit(k));
  });
}

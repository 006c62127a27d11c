// A turn whose stream has been silent for long says so, instead of looking frozen; the next event
// takes the notice away again.
import type { RunningTurn, TurnKit } from "./runtime";

export const STALLED = "仍在等待模型响应…";
/** Models think silently for a while; past this the user deserves a word. */
export const STALL_AFTER_MS = 30_000;

export interface StallWatch {
  /** An event arrived. */
  poke(): void;
  stop(): void;
}

export function watchStall(k: TurnKit, turn: RunningTurn, live: () => boolean): StallWatch {
  const { deps } = k.wb;
  const { waiting } = turn.state;
  let timer: unknown = null;
  const arm = () => {
    if (timer !== null) deps.timers.clearTimeout(timer);
    timer = deps.timers.setTimeout(() => {
      timer = null;
      if (live()) waiting.value = STALLED;
    }, STALL_AFTER_MS);
  };
  arm();
  return {
    poke() {
      if (timer === null && waiting.value === STALLED) waiting.value = null;
      arm();
    },
    stop() {
      if (timer !== null) deps.timers.clearTimeout(timer);
      timer = null;
    },
  };
}

// A prompt the review panel writes goes to the open conversation like a typed one: a turn now, or
// the conversation's queue while its reply runs.
import { turnView } from "../turn-state";
import { queueMessage, runTurn } from "../turns/queue-steps";
import type { TurnKit } from "../turns/runtime";

export function sendToConversation(k: TurnKit, prompt: string): boolean {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  if (!turnView(state, id).busy.value) {
    void runTurn(k, prompt);
    return true;
  }
  if (!id) return false;
  queueMessage(k.wb, prompt);
  return true;
}

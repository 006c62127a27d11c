// A prompt the review panel writes goes to the open conversation like a typed one: a turn now, or
// the conversation's queue while a reply runs.
import { queueMessage, runTurn } from "../turns/queue-steps";
import type { TurnKit } from "../turns/runtime";

export function sendToConversation(k: TurnKit, prompt: string): boolean {
  const c = k.wb.s.conversation;
  if (!c.busy.value) {
    void runTurn(k, prompt);
    return true;
  }
  if (!c.openId.value) return false;
  queueMessage(k.wb, prompt);
  return true;
}

// A turn answered from the offline preview's canned replies after a short pause.
import { CANNED_REPLY_DELAY_MS, cannedReply } from "../preview/preview";
import { addMessage, applyTitle } from "./thread-ops";
import { promptTitle } from "../text/text";
import { nowSeconds, type RunningTurn, type TurnKit } from "./runtime";

function pause(k: TurnKit, ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const handle = k.wb.deps.timers.setTimeout(resolve, ms);
    signal.addEventListener("abort", () => {
      k.wb.deps.timers.clearTimeout(handle);
      resolve();
    });
  });
}

export async function runPreviewTurn(
  k: TurnKit,
  turn: RunningTurn,
  prompt: string,
  rename: boolean,
): Promise<void> {
  const { state, derived } = k.wb;
  await pause(k, CANNED_REPLY_DELAY_MS, turn.abort.signal);
  if (turn.stopped) return;
  const message = cannedReply(prompt, derived.selectedChatModel.value?.name, nowSeconds(k));
  addMessage(state, turn.conversationId, message);
  const account = state.account.account.value;
  if (account) {
    state.account.account.value = {
      ...account,
      usage: {
        ...account.usage,
        month_tokens: account.usage.month_tokens + (message.tokens ?? 0),
        month_cost_cents: account.usage.month_cost_cents + (message.cost_cents ?? 0),
      },
    };
  }
  applyTitle(state, turn.conversationId, promptTitle(prompt), nowSeconds(k), rename);
}

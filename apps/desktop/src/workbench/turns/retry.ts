// The ways on from a failed turn: send its prompt again, and for a gateway that cannot be
// reached, the gateway settings.
import { turnView } from "../turn-state";
import type { ThreadMessage } from "../types";
import type { TurnKit } from "./runtime";
import { send } from "./send";

export interface FailureOffers {
  retry: boolean;
  settings: boolean;
}

/** What a message offers: only the thread's last message retries, and only while idle. */
export function failureOffers(message: ThreadMessage, last: boolean, busy: boolean): FailureOffers {
  return {
    retry: message.error === true && message.retry !== undefined && last && !busy,
    settings: message.error === true && message.failureKind === "gateway-unreachable",
  };
}

/** "重试": the failed turn's prompt and files, sent again as a new turn; the composer keeps its draft. */
export async function retryTurn(k: TurnKit, messageId: string): Promise<void> {
  const thread = k.wb.state.conversation.thread.value;
  const message = thread.find((m) => m.id === messageId);
  const busy = turnView(k.wb.state, k.wb.state.conversation.openId.value).busy.value;
  if (!message || !failureOffers(message, thread.at(-1) === message, busy).retry) return;
  await send(k, message.retry);
}

/** "打开设置". */
export function openGatewaySettings(k: TurnKit): void {
  k.wb.state.views.gatewaySettings.value = true;
}

// The message menu's actions on the open thread's last message, for the palette and shortcuts.
import { turnView } from "../turn-state";
import type { MessageActions } from "../actions/actions";
import { copyText } from "../frame/clipboard";
import { editLastMessage } from "./edit-resend";
import { forkConversation } from "./fork";
import { messageOffers } from "./message-offers";
import { retryReply } from "./retry-reply";
import type { TurnKit } from "./runtime";

function last(k: TurnKit) {
  const { state } = k.wb;
  const thread = state.conversation.thread.value;
  const message = thread.at(-1);
  const id = state.conversation.openId.value;
  const linked = Boolean(id && state.conversation.engineSessions.value[id]);
  return message
    ? {
        message,
        offers: messageOffers(
          thread,
          message,
          turnView(state, state.conversation.openId.value).busy.value,
          linked,
        ),
      }
    : null;
}

export function messageActions(k: TurnKit): MessageActions {
  return {
    editLast: () => editLastMessage(k),
    retryLast: () => {
      const found = last(k);
      if (found?.offers.retry) void retryReply(k, found.message.id);
    },
    forkLast: () => {
      const found = last(k);
      if (found?.offers.fork) void forkConversation(k, found.message.id);
    },
    copyLastReply: () => {
      const reply = [...k.wb.state.conversation.thread.value]
        .reverse()
        .find((m) => m.role === "assistant" && !m.streaming && m.text !== "");
      if (reply) void copyText(reply.text);
    },
  };
}

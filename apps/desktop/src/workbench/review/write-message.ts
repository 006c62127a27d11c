// The commit message writer on the real gateway: the conversation's model, answered by the
// gateway's chat endpoint with the user's key, so the call is metered like any other.
import type { ChatMessage } from "../../gateway/chat";
import type { Workbench } from "../context";
import { directUsage } from "../turns/direct-turn";
import type { TurnPorts } from "../turns/ports";

export const NO_MODEL = "没有可用的模型，请先登录并选择模型";

export function messageWriter(wb: Workbench, chat: TurnPorts["chat"]) {
  return async (messages: ChatMessage[]): Promise<string> => {
    const { state, derived } = wb;
    const model = derived.engineModelEntry.value ?? derived.selectedChatModel.value;
    const key = state.account.gatewayKey.value.trim();
    if (!model || !key) throw new Error(NO_MODEL);
    const reply = await chat(state.account.gatewayAddress.value, key).chat({
      model: model.id,
      messages,
    });
    const account = state.account.account.value;
    if (account) {
      const { tokens } = directUsage(reply.usage, model);
      state.account.account.value = {
        ...account,
        usage: { ...account.usage, month_tokens: account.usage.month_tokens + tokens },
      };
    }
    return reply.text;
  };
}

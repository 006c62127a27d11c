// A turn answered by the gateway's chat endpoint, with the whole visible conversation.
import { promptTitle, randomId } from "../text/text";
import type { ModelEntry, ThreadMessage } from "../types";
import { addMessage, applyTitle } from "./thread-ops";
import { nowSeconds, type RunningTurn, type TurnKit } from "./runtime";
import type { ChatReply } from "./ports";

export const DIRECT_SYSTEM_PROMPT =
  "你是 Corvane，一个运行在用户 Mac 上的中文 AI 助手。回答先给结论，再给必要的细节；不确定时说明假设，不要编造。";

/** The request's messages: the system text, then every user and assistant message of the thread. */
export function directMessages(thread: ThreadMessage[]): { role: string; content: string }[] {
  return [
    { role: "system", content: DIRECT_SYSTEM_PROMPT },
    ...thread
      .filter((m) => m.role === "user" || m.role === "assistant")
      .map((m) => ({ role: m.role, content: m.text })),
  ];
}

/** Total tokens, else prompt plus completion; each side priced per million at the model's prices. */
export function directUsage(usage: ChatReply["usage"], model: ModelEntry): { tokens: number; cost: number } {
  const prompt = usage.prompt_tokens ?? 0;
  const completion = usage.completion_tokens ?? 0;
  return {
    tokens: usage.total_tokens || prompt + completion,
    cost:
      (prompt / 1e6) * (model.input_usd_per_mtok ?? 0) +
      (completion / 1e6) * (model.output_usd_per_mtok ?? 0),
  };
}

export async function runDirectTurn(
  k: TurnKit,
  turn: RunningTurn,
  model: ModelEntry,
  prompt: string,
  rename: boolean,
): Promise<void> {
  const { state } = k.wb;
  const client = k.ports.chat(state.account.gatewayAddress.value, state.account.gatewayKey.value.trim());
  const reply = await client.chat({
    model: model.id,
    messages: directMessages(state.conversation.thread.value),
    effort: state.engine.effort.value,
    signal: turn.abort.signal,
  });
  if (turn.stopped) return;
  const { tokens, cost } = directUsage(reply.usage, model);
  addMessage(state, turn.conversationId, {
    id: randomId("a-", 8),
    role: "assistant",
    text: reply.text,
    created_at: nowSeconds(k),
    model: model.name,
    tokens,
    cost_usd: cost,
  });
  const account = state.account.account.value;
  if (account) {
    state.account.account.value = {
      ...account,
      usage: { ...account.usage, month_tokens: account.usage.month_tokens + tokens },
    };
  }
  applyTitle(state, turn.conversationId, promptTitle(prompt), nowSeconds(k), rename);
}

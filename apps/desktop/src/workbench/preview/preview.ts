// The offline preview: demo account and conversations, and the canned replies that answer any
// prompt for which neither the engine nor the gateway is available.
import type { Workbench } from "../context";
import { DEMO_MODEL_NAME, demoAccount, demoConversations } from "./preview-data";
import { batch } from "../signals";
import type { ThreadMessage } from "../types";

const CANNED: readonly { test: (prompt: string) => boolean; reply: string }[] = [
  {
    test: (p) => ["周报", "总结", "汇报"].some((k) => p.includes(k)),
    reply:
      "可以。先把材料发我，我会按「结果 / 进展 / 风险」三段整理，每段最多三条，最后给你一版 100 字以内的摘要。",
  },
  {
    test: (p) => ["代码", "bug", "报错"].some((k) => p.includes(k)),
    reply:
      "把报错和相关代码贴过来。我会先给最可能的原因，再给最小改动的修复方案；如果涉及运行命令，我会先说明风险。",
  },
  {
    test: (p) => ["累", "难受", "焦虑", "心情"].some((k) => p.includes(k)),
    reply:
      "听起来今天消耗挺大。先别急着把所有事做完，挑一件最小的事收个尾，剩下的明天再排。要不要我帮你把明天的事列成三条？",
  },
  {
    test: (p) => ["记住", "偏好", "以后"].some((k) => p.includes(k)),
    reply: "好，我记下了。你可以在「记忆」里随时修改或删除，我不会把这条同步给其他人。",
  },
  {
    test: (p) => ["价格", "多少钱", "费用"].some((k) => p.includes(k)) || p.toLowerCase().includes("token"),
    reply:
      "当前会话按实际 token 计费，输入和输出分开算。你可以在「我的」里看到本月用量和余额；余额不足时会先提醒，不会静默扣到负数。",
  },
];

const DEFAULT_REPLY =
  "收到。我先按字面理解你的需求；如果你希望我直接动手，把目标、范围和可用的材料发我，我会先给方案再执行。";

export const CANNED_REPLY_DELAY_MS = 750;

export function cannedReplyText(prompt: string): string {
  return CANNED.find((c) => c.test(prompt))?.reply ?? DEFAULT_REPLY;
}

/** The canned assistant message for a prompt; `nowSeconds` is its creation time. */
export function cannedReply(
  prompt: string,
  modelName: string | undefined,
  nowSeconds: number,
): ThreadMessage {
  const tokens = Math.max(24, Math.round(prompt.length * 1.6));
  return {
    id: "demo-" + Math.random().toString(36).slice(2, 10),
    role: "assistant",
    text: cannedReplyText(prompt),
    created_at: nowSeconds,
    model: modelName || DEMO_MODEL_NAME,
    tokens,
    cost_cents: Math.round(tokens * 0.022) / 100,
  };
}

/** "稍后登录": the workbench on demo data, with the gateway (and so the engine) off. */
export function enterPreview(wb: Workbench, loadedAtSeconds: number): void {
  const { state, derived } = wb;
  batch(() => {
    state.account.previewMode.value = true;
    state.account.signIn.value = "ready";
    state.account.account.value = demoAccount(derived.gatewayBase.peek());
    const conversations = demoConversations(loadedAtSeconds);
    state.conversation.conversations.value = conversations;
    state.conversation.openId.value = conversations[0].id;
    state.conversation.thread.value = conversations[0].messages;
    state.account.gatewayKey.value = "";
  });
}

/** "登录" of the preview's banner: back to the sign-in screen, the demo left behind unstored. */
export function leavePreview(wb: Workbench): void {
  const { state } = wb;
  if (!state.account.previewMode.peek()) return;
  batch(() => {
    state.account.account.value = null;
    state.conversation.conversations.value = [];
    state.conversation.openId.value = null;
    state.conversation.thread.value = [];
    state.conversation.composerText.value = "";
    state.views.sidePanel.value = null;
    state.views.home.value = false;
    state.views.errorBar.value = null;
    state.account.previewMode.value = false;
    state.account.signIn.value = "anon";
  });
}

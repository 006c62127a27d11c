// Built-in demo data of the offline preview; the four models are also every signed-in user's
// fallback list until the catalogue loads.
import type { AccountSnapshot, Conversation, ModelEntry } from "../types";

export const BUILTIN_MODELS: readonly ModelEntry[] = [
  {
    id: "deepseek-v4.1-flash",
    name: "DeepSeek V4.1 Flash",
    vendor: "DeepSeek",
    input_cents_per_mtok: 100,
    output_cents_per_mtok: 220,
    context: "128K",
    recommended: true,
    badge: "推荐",
  },
  {
    id: "qwen3.6-max",
    name: "Qwen 3.6 Max",
    vendor: "通义千问",
    input_cents_per_mtok: 240,
    output_cents_per_mtok: 960,
    context: "256K",
  },
  {
    id: "claude-sonnet-4.6",
    name: "Claude Sonnet 4.6",
    vendor: "Anthropic",
    input_cents_per_mtok: 720,
    output_cents_per_mtok: 3600,
    context: "200K",
  },
  {
    id: "gemini-3-flash",
    name: "Gemini 3 Flash",
    vendor: "Google",
    input_cents_per_mtok: 60,
    output_cents_per_mtok: 240,
    context: "1M",
    free: true,
  },
];

export const DEMO_MODEL_NAME = "DeepSeek V4.1 Flash";

export function demoAccount(gatewayBase: string): AccountSnapshot {
  return {
    user: { id: 1, email: "demo@vantorix.example", name: "Demo" },
    subscription: { plan: "pro", name: "Pro", active: true, expires_at: null },
    usage: { currency: "CNY", month_tokens: 182400, month_cost_cents: 312 },
    models: [...BUILTIN_MODELS],
    gateway: { base_url: gatewayBase, key: "", key_masked: "vx-demo•••••••0000" },
  };
}

/** The three demo conversations, timed back from `t` (seconds since the epoch, page load). */
export function demoConversations(t: number): Conversation[] {
  return [
    {
      id: "demo-1",
      title: "把这份周报整理成三条结论",
      updated_at: t - 720,
      messages: [
        {
          id: "m1",
          role: "user",
          text: "帮我把这周的进展整理成三条结论，每条不超过 30 字。",
          created_at: t - 840,
        },
        {
          id: "m2",
          role: "assistant",
          text: [
            "1. 完成网关计费联调，扣费准确率 100%。",
            "2. 桌面端登录链路打通，下周进内测。",
            "3. 移动端首版聚焦对话与记忆，暂不接入支付。",
          ].join("\n"),
          created_at: t - 720,
          model: DEMO_MODEL_NAME,
          tokens: 386,
          cost_cents: 0.12,
        },
      ],
    },
    {
      id: "demo-2",
      title: "记住：我偏好简短回答",
      updated_at: t - 18000,
      messages: [
        { id: "m3", role: "user", text: "以后回答尽量简短，先给结论。", created_at: t - 18000 },
        {
          id: "m4",
          role: "assistant",
          text: "好，已记住。以后先给结论，需要细节再展开。",
          created_at: t - 18000,
          model: DEMO_MODEL_NAME,
          tokens: 96,
          cost_cents: 0.03,
        },
      ],
    },
    { id: "demo-3", title: "今天有点累", updated_at: t - 93600, messages: [] },
  ];
}

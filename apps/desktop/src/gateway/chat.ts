// Direct chat completions against the gateway, used while no engine runs.
import { serviceOrigin } from "../host/mode";
import type { FetchFunction } from "./types";

export type Effort = "default" | "low" | "high";

export interface ChatMessage {
  role: string;
  content: string;
}

export interface ChatRequest {
  model: string;
  messages: ChatMessage[];
  temperature?: number;
  maxTokens?: number;
  effort?: Effort;
  signal?: AbortSignal;
}

export interface ChatUsage {
  prompt_tokens?: number;
  completion_tokens?: number;
  total_tokens?: number;
}

export interface ChatResult {
  text: string;
  usage: ChatUsage;
  model: string | undefined;
}

export interface ChatClientOptions {
  baseUrl?: string;
  apiKey: string;
  fetchImpl?: FetchFunction;
}

export const EMPTY_REPLY = "网关返回了空回复";

export function chatEndpoint(base: string): string {
  const trimmed = base.replace(/\/+$/, "");
  return (trimmed.endsWith("/v1") ? trimmed : trimmed + "/v1") + "/chat/completions";
}

function failureMessage(body: unknown, raw: string, status: number): string {
  const record = (body !== null && typeof body === "object" ? body : {}) as Record<string, unknown>;
  const error = record.error;
  if (typeof error === "string" && error) return error;
  const nested =
    error !== null && typeof error === "object" ? (error as { message?: unknown }).message : undefined;
  if (typeof nested === "string" && nested) return nested;
  if (typeof record.message === "string" && record.message) return record.message;
  if (raw.slice(0, 200)) return raw.slice(0, 200);
  return "网关请求失败（HTTP " + status + "）";
}

export class ChatClient {
  private readonly endpoint: string;
  private readonly apiKey: string;
  private readonly fetchImpl: FetchFunction;

  constructor(options: ChatClientOptions) {
    this.endpoint = chatEndpoint(options.baseUrl ?? serviceOrigin);
    this.apiKey = options.apiKey;
    this.fetchImpl = options.fetchImpl ?? ((input, init) => fetch(input, init));
  }

  async chat(request: ChatRequest): Promise<ChatResult> {
    const body: Record<string, unknown> = {
      model: request.model,
      messages: request.messages,
      temperature: request.temperature ?? 0.7,
    };
    if (request.maxTokens !== undefined) body.max_tokens = request.maxTokens;
    if (request.effort && request.effort !== "default") body.reasoning_effort = request.effort;
    body.stream = false;

    const response = await this.fetchImpl(this.endpoint, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer " + this.apiKey },
      body: JSON.stringify(body),
      signal: request.signal,
    });
    const raw = await response.text();
    let reply: unknown;
    try {
      reply = raw ? JSON.parse(raw) : undefined;
    } catch {
      reply = undefined;
    }
    if (response.status < 200 || response.status > 299) {
      throw new Error(failureMessage(reply, raw, response.status));
    }
    const record = (reply ?? {}) as {
      choices?: { message?: { content?: unknown } }[];
      usage?: ChatUsage;
      model?: string;
    };
    const content = Array.isArray(record.choices) ? record.choices[0]?.message?.content : undefined;
    if (typeof content !== "string" || !content) throw new Error(EMPTY_REPLY);
    return { text: content, usage: record.usage ?? {}, model: record.model };
  }
}

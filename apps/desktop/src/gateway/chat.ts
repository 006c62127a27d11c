// Direct chat completions against the gateway, used while no engine runs.
import { looseRecord, readJsonReply, type RefusedReply } from "../host/json-reply";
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

/** The completion as the service sends it; only these fields are read. */
interface CompletionReply {
  choices?: { message?: { content?: unknown } }[];
  usage?: ChatUsage;
  model?: string;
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

/** The reply's own text (error, error.message, message), else the start of its body, else the status. */
function refusalError({ body, raw, status }: RefusedReply): Error {
  const record = looseRecord(body) ?? {};
  const error = record.error;
  if (typeof error === "string" && error) return new Error(error);
  const nested = looseRecord(error)?.message;
  if (typeof nested === "string" && nested) return new Error(nested);
  if (typeof record.message === "string" && record.message) return new Error(record.message);
  if (raw.slice(0, 200)) return new Error(raw.slice(0, 200));
  return new Error("网关请求失败（HTTP " + status + "）");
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
    const record = (await readJsonReply<CompletionReply>(response, refusalError)) ?? {};
    const content = Array.isArray(record.choices) ? record.choices[0]?.message?.content : undefined;
    if (typeof content !== "string" || !content) throw new Error(EMPTY_REPLY);
    return { text: content, usage: record.usage ?? {}, model: record.model };
  }
}

// Client of the Vantorix service: account and sign-in, gateway key, provider keys, usage.
import { serviceOrigin } from "../host/mode";
import { CorvaneError, NETWORK_UNAVAILABLE, REQUEST_FAILED } from "./errors";
import type {
  AccountReply,
  CreateKeyReply,
  FetchFunction,
  GatewayTokenReply,
  KeyModelsReply,
  KeysReply,
  NewProviderKey,
  ProvidersReply,
  ServiceConfig,
  SessionReply,
  UsageSummaryReply,
} from "./types";

/** A reply whose fields the front end does not rely on. */
export type ServiceRecord = Record<string, unknown>;

export interface GatewayClientOptions {
  baseUrl?: string;
  fetchImpl?: FetchFunction;
  token?: string | null;
}

interface RequestOptions {
  method?: string;
  /** Serialised as JSON; absent means no body and no Content-Type. */
  body?: unknown;
  /** Marks sign-in requests as coming from the app. */
  marked?: boolean;
}

function parseJson(text: string): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

export class GatewayClient {
  readonly baseUrl: string;
  private currentToken: string | null;
  private readonly fetchImpl: FetchFunction;

  constructor(options: GatewayClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? serviceOrigin).replace(/\/+$/, "");
    this.currentToken = options.token ?? null;
    this.fetchImpl = options.fetchImpl ?? ((input, init) => fetch(input, init));
  }

  get token(): string | null {
    return this.currentToken;
  }

  setToken(token: string | null | undefined): void {
    this.currentToken = token || null;
  }

  /** Sends one request; resolves with the parsed reply (undefined when empty or not JSON). */
  async request<T>(path: string, options: RequestOptions = {}): Promise<T | undefined> {
    const headers: Record<string, string> = { Accept: "application/json" };
    if (options.marked) headers["X-Corvane-App"] = "1";
    const hasBody = options.body !== undefined;
    if (hasBody) headers["Content-Type"] = "application/json";
    if (this.currentToken) headers["Authorization"] = "Bearer " + this.currentToken;

    let response: Response;
    let text: string;
    try {
      response = await this.fetchImpl(this.baseUrl + path, {
        method: options.method ?? "GET",
        headers,
        body: hasBody ? JSON.stringify(options.body) : undefined,
      });
      text = await response.text();
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : NETWORK_UNAVAILABLE;
      throw new CorvaneError(0, "network_error", message);
    }

    const value = parseJson(text);
    if (response.status < 200 || response.status > 299) {
      const body = (value !== null && typeof value === "object" ? value : {}) as Record<string, unknown>;
      throw new CorvaneError(
        response.status,
        nonEmptyText(body.error) ?? "http_" + response.status,
        nonEmptyText(body.message) ?? nonEmptyText(response.statusText) ?? REQUEST_FAILED,
      );
    }
    return value as T | undefined;
  }

  private post<T>(path: string, body: unknown = {}, marked = false): Promise<T | undefined> {
    return this.request<T>(path, { method: "POST", body, marked });
  }

  // Sign-in and account.

  login(email: string, password: string): Promise<SessionReply | undefined> {
    return this.post("/api/auth/login", { email, password }, true);
  }

  sendCode(email: string, purpose = "login"): Promise<ServiceRecord | undefined> {
    return this.post("/api/auth/send-code", { email, purpose });
  }

  loginCode(email: string, code: string): Promise<SessionReply | undefined> {
    return this.post("/api/auth/login-code", { email, code }, true);
  }

  alipayTicket(ticket: string): Promise<SessionReply | undefined> {
    return this.post("/api/auth/alipay/ticket", { ticket }, true);
  }

  googleTicket(ticket: string): Promise<SessionReply | undefined> {
    return this.post("/api/auth/google/ticket", { ticket }, true);
  }

  config(): Promise<ServiceConfig | undefined> {
    return this.request("/api/config");
  }

  account(): Promise<AccountReply | undefined> {
    return this.request("/api/account");
  }

  async logout(): Promise<void> {
    await this.request("/api/auth/logout", { method: "POST" });
  }

  // Gateway key, usage and provider keys.

  gatewayToken(): Promise<GatewayTokenReply | undefined> {
    return this.request("/api/tm/token");
  }

  usageSummary(hours = 720): Promise<UsageSummaryReply | undefined> {
    return this.request("/api/tm/usage/summary?hours=" + hours);
  }

  providers(): Promise<ProvidersReply | undefined> {
    return this.request("/api/tm/providers");
  }

  keys(): Promise<KeysReply | undefined> {
    return this.request("/api/tm/keys");
  }

  createKey(record: NewProviderKey): Promise<CreateKeyReply | undefined> {
    return this.post("/api/tm/keys", {
      key: record.key,
      provider: record.provider ?? "auto",
      label: record.label ?? "",
      base_url: record.baseUrl ?? "",
    });
  }

  keyModels(keyId: string): Promise<KeyModelsReply | undefined> {
    return this.request("/api/tm/keys/" + keyId + "/models");
  }

  verifyKey(keyId: string): Promise<ServiceRecord | undefined> {
    return this.post("/api/tm/keys/" + keyId + "/verify", {});
  }

  async revokeKey(keyId: string): Promise<void> {
    await this.request("/api/tm/keys/" + keyId + "/revoke", { method: "POST" });
  }

  // The rest of the service's app interface; no screen calls these yet.

  deviceStart(platform: string, deviceName: string): Promise<unknown> {
    return this.post("/api/app/device/start", { platform, device_name: deviceName });
  }

  devicePoll(code: string): Promise<unknown> {
    return this.post("/api/app/device/poll", { code });
  }

  bootstrap(): Promise<unknown> {
    return this.request("/api/app/bootstrap");
  }

  models(): Promise<unknown> {
    return this.request("/api/app/models");
  }

  sessions(): Promise<unknown> {
    return this.request("/api/app/sessions");
  }

  session(id: string): Promise<unknown> {
    return this.request("/api/app/sessions/" + encodeURIComponent(id));
  }

  createSession(title?: string): Promise<unknown> {
    return this.post("/api/app/sessions", title !== undefined ? { title } : {});
  }

  async deleteSession(id: string): Promise<void> {
    await this.request("/api/app/sessions/" + encodeURIComponent(id), { method: "DELETE" });
  }

  sendMessage(
    id: string,
    text: string,
    options: { model?: string; attachments?: unknown[] } = {},
  ): Promise<unknown> {
    return this.post("/api/app/sessions/" + encodeURIComponent(id) + "/messages", {
      text,
      model: options.model,
      attachments: options.attachments ?? [],
    });
  }

  usage(range = "month"): Promise<unknown> {
    return this.request("/api/app/usage?range=" + range);
  }
}

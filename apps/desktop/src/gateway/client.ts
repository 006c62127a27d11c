// Client of the Vantorix service: account and sign-in, gateway key, provider keys, usage.
import { looseRecord, nonEmptyText, readJsonReply, type RefusedReply } from "../host/json-reply";
import { serviceOrigin } from "../host/mode";
import { CorvaneError, NETWORK_UNAVAILABLE, REQUEST_FAILED } from "./errors";
import { readUsageSummaryReply } from "./usage-reply";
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

/** The reply's `error` as the code, its `message`, else the status text, as the message. */
function refusalError({ body, status, statusText }: RefusedReply): CorvaneError {
  const record = looseRecord(body) ?? {};
  return new CorvaneError(
    status,
    nonEmptyText(record.error) ?? "http_" + status,
    nonEmptyText(record.message) ?? nonEmptyText(statusText) ?? REQUEST_FAILED,
  );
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

    try {
      const response = await this.fetchImpl(this.baseUrl + path, {
        method: options.method ?? "GET",
        headers,
        body: hasBody ? JSON.stringify(options.body) : undefined,
      });
      return await readJsonReply<T>(response, refusalError);
    } catch (error) {
      if (error instanceof CorvaneError) throw error;
      const message = error instanceof Error && error.message ? error.message : NETWORK_UNAVAILABLE;
      throw new CorvaneError(0, "network_error", message, error);
    }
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

  async usageSummary(hours = 720): Promise<UsageSummaryReply | undefined> {
    return readUsageSummaryReply(await this.request("/api/tm/usage/summary?hours=" + hours));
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

  // Key ids come from the service's reply; encoded so that one cannot reach another path.
  keyModels(keyId: string): Promise<KeyModelsReply | undefined> {
    return this.request("/api/tm/keys/" + encodeURIComponent(keyId) + "/models");
  }

  verifyKey(keyId: string): Promise<ServiceRecord | undefined> {
    return this.post("/api/tm/keys/" + encodeURIComponent(keyId) + "/verify", {});
  }

  async revokeKey(keyId: string): Promise<void> {
    await this.request("/api/tm/keys/" + encodeURIComponent(keyId) + "/revoke", { method: "POST" });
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

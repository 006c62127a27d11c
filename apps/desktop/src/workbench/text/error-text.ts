// The one rule for turning any failure into the text the user sees. Transport failures (from the
// host's HTTP client, the web view's own fetch, or the engine's own call to the gateway) and the
// gateway's HTTP errors become one short Chinese text each; the raw message stays available as
// the detail.
import { HostError, TransportError } from "../../host/host-error";

const FALLBACK = "请求失败，请稍后重试";

/** What went wrong, as far as the user can act on it. */
export type FailureKind =
  | "gateway-unreachable"
  | "gateway-http"
  | "engine-unreachable"
  | "engine-lost"
  | "server-unreachable"
  | "network"
  | "timeout"
  | "tls";

export interface FailureText {
  text: string;
  /** The technical message behind a translated text, shown on demand. */
  detail: string | null;
  /** Set for a translated text. */
  kind?: FailureKind;
}

/**
 * Where the failed request went: "engine" for the front end's own requests to the engine,
 * "gateway" for a model call (a direct turn's, or one the engine made and reported back).
 * Without one, a loopback address in the message stands for the engine.
 */
export type FailureSource = "engine" | "gateway";

export interface FailureContext {
  source?: FailureSource;
  /** The HTTP status the gateway answered with, when known. */
  status?: number;
}

export const GATEWAY_UNREACHABLE = "无法连接到 Vantorix 网关";
export const NETWORK_DOWN = "网络不可用，请稍后重试";

type Transport = "timeout" | "network" | "tls" | "refused" | "reset";

// The host's HTTP client names the way a transfer failed by libcurl's own code.
const CURL_TRANSPORT: Readonly<Record<string, Transport>> = {
  CURLE_OPERATION_TIMEDOUT: "timeout",
  CURLE_COULDNT_RESOLVE_HOST: "network",
  CURLE_COULDNT_RESOLVE_PROXY: "network",
  CURLE_SSL_CONNECT_ERROR: "tls",
  CURLE_PEER_FAILED_VERIFICATION: "tls",
  CURLE_SSL_CERTPROBLEM: "tls",
  CURLE_SSL_CIPHER: "tls",
  CURLE_SSL_CACERT_BADFILE: "tls",
  CURLE_SSL_CRL_BADFILE: "tls",
  CURLE_SSL_ISSUER_ERROR: "tls",
  CURLE_SSL_PINNEDPUBKEYNOTMATCH: "tls",
  CURLE_SSL_INVALIDCERTSTATUS: "tls",
  CURLE_SSL_CLIENTCERT: "tls",
  CURLE_COULDNT_CONNECT: "refused",
  CURLE_RECV_ERROR: "reset",
  CURLE_SEND_ERROR: "reset",
  CURLE_GOT_NOTHING: "reset",
  CURLE_PARTIAL_FILE: "reset",
  CURLE_HTTP2: "reset",
  CURLE_HTTP2_STREAM: "reset",
};

// What carries no code: the engine's words for its own model calls (its runtime's error names)
// and the web view's own fetch ("Load failed"). First match wins.
const UNCODED: { pattern: RegExp; transport: Transport }[] = [
  { pattern: /timed? ?out|timeout|ETIMEDOUT/i, transport: "timeout" },
  { pattern: /ENOTFOUND|EAI_AGAIN|getaddrinfo/i, transport: "network" },
  { pattern: /\bSSL\b|\bTLS\b|certificate/i, transport: "tls" },
  { pattern: /cannot connect|unable to connect|connection refused|ECONNREFUSED/i, transport: "refused" },
  {
    pattern:
      /connection (was )?reset|ECONNRESET|connection (was )?(lost|closed)|socket (hang up|closed)|load failed|failed to fetch|networkerror|network error/i,
    transport: "reset",
  },
];

const LOOPBACK = /\b127\.0\.0\.1\b|\blocalhost\b/;
// The engine names the gateway's status in its own words: "Provider request failed with HTTP 502".
const HTTP_STATUS = /\bHTTP (\d{3})\b/;
const HAS_CHINESE = /[\u4e00-\u9fff]/;

function rawText(failure: unknown): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === "string" && failure.trim()) return failure.trim();
  if (failure !== null && typeof failure === "object") {
    const message = (failure as { message?: unknown }).message;
    if (typeof message === "string" && message.trim()) return message.trim();
    try {
      const json = JSON.stringify(failure);
      if (json && json !== "{}") return json;
    } catch {
      // Cyclic or otherwise unserialisable: fall through to the fixed text.
    }
  }
  return FALLBACK;
}

// The host's failure itself or, for one that wraps it (the service client's), its cause.
function hostFailure(failure: unknown): HostError | TransportError | undefined {
  for (let f = failure, depth = 0; f instanceof Error && depth < 4; f = f.cause, depth++) {
    if (f instanceof HostError || f instanceof TransportError) return f;
  }
  return undefined;
}

function curlTransport(code: string): Transport | undefined {
  return Object.hasOwn(CURL_TRANSPORT, code) ? CURL_TRANSPORT[code] : undefined;
}

function transportOf(failure: unknown, raw: string): Transport | undefined {
  // The host's failures are decided by their code alone.
  const host = hostFailure(failure);
  if (host) return curlTransport(host.code);
  return UNCODED.find((r) => r.pattern.test(raw))?.transport;
}

type TransportKind = Exclude<FailureKind, "gateway-http">;

function transportKind(transport: Transport, source: FailureSource | "server"): TransportKind {
  switch (transport) {
    case "timeout":
    case "network":
    case "tls":
      return transport;
    case "refused":
      return source === "engine"
        ? "engine-unreachable"
        : source === "gateway"
          ? "gateway-unreachable"
          : "server-unreachable";
    case "reset":
      return source === "engine" ? "engine-lost" : "network";
  }
}

const TEXTS: Record<TransportKind, string> = {
  "gateway-unreachable": GATEWAY_UNREACHABLE,
  "engine-unreachable": "无法连接到内核",
  "engine-lost": "与内核的连接已中断",
  "server-unreachable": "无法连接到服务器",
  network: NETWORK_DOWN,
  timeout: "连接超时",
  tls: "安全连接失败，请检查网络或系统时间",
};

function gatewayHttpText(status: number): string {
  if (status === 401 || status === 403) return `网关拒绝了应用密钥（HTTP ${status}），请重新登录后重试`;
  if (status === 429) return `网关请求过于频繁（HTTP ${status}），请稍后重试`;
  if (status >= 500) return `Vantorix 网关出错（HTTP ${status}），请稍后重试`;
  return `网关请求失败（HTTP ${status}）`;
}

export function describeFailure(failure: unknown, context: FailureContext = {}): FailureText {
  const raw = rawText(failure);
  const transport = transportOf(failure, raw);
  if (transport) {
    // The address the host was asked for, else the words (the engine's name no address).
    const host = hostFailure(failure);
    const asked = host instanceof TransportError ? host.url : raw;
    const source = context.source ?? (LOOPBACK.test(asked) ? "engine" : "server");
    const kind = transportKind(transport, source);
    return { text: TEXTS[kind], detail: raw, kind };
  }
  if (context.source === "gateway") {
    const status = context.status ?? Number(HTTP_STATUS.exec(raw)?.[1] ?? 0);
    // The gateway's own Chinese message says more than its status.
    if (status >= 400 && !HAS_CHINESE.test(raw))
      return { text: gatewayHttpText(status), detail: raw, kind: "gateway-http" };
  }
  return { text: raw, detail: null };
}

/** A failure to reach the other end or to hear back from it, rather than an answer it gave. */
export function isTransportFailure(failure: unknown): boolean {
  return transportOf(failure, rawText(failure)) !== undefined;
}

export function errorText(failure: unknown, context: FailureContext = {}): string {
  return describeFailure(failure, context).text;
}

/** The error bar's text and, for a translated failure, its detail. */
export function showFailure(
  views: { errorBar: { value: string | null }; errorBarDetail: { value: FailureText | null } },
  failure: unknown,
  context: FailureContext = {},
): FailureText {
  const described = describeFailure(failure, context);
  views.errorBarDetail.value = described.detail ? described : null;
  views.errorBar.value = described.text;
  return described;
}

/** The detail for the text shown now, if it has one. */
export function errorBarDetail(text: string | null, detail: FailureText | null): string | null {
  return text !== null && detail?.text === text ? detail.detail : null;
}

/** The kind of the failure shown now, if it was translated. */
export function shownKind(text: string | null, detail: FailureText | null): FailureKind | undefined {
  return text !== null && detail?.text === text ? detail.kind : undefined;
}

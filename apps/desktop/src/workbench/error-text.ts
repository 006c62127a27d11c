// The one rule for turning any failure into the text the user sees. Transport failures (from the
// host's HTTP client or the web view's own fetch) become a short Chinese text; the library's
// message stays available as the detail.

const FALLBACK = "请求失败，请稍后重试";

export interface FailureText {
  text: string;
  /** The technical message behind a translated text, shown on demand. */
  detail: string | null;
}

export interface FailureContext {
  /** The failed request went to the engine (its address alone does not always say so). */
  engine?: boolean;
}

const NETWORK_DOWN = "网络不可用，请稍后重试";

// First match wins: "Failed to connect … Timeout was reached" is a time-out, not a refusal.
const TRANSPORT: { pattern: RegExp; text: (engine: boolean) => string }[] = [
  { pattern: /timed? ?out|timeout|ETIMEDOUT/i, text: () => "连接超时" },
  {
    pattern: /could not resolve|ENOTFOUND|EAI_AGAIN|name or service not known|getaddrinfo/i,
    text: () => NETWORK_DOWN,
  },
  { pattern: /\bSSL\b|\bTLS\b|certificate/i, text: () => "安全连接失败，请检查网络或系统时间" },
  {
    pattern: /couldn'?t connect|could not connect|connection refused|ECONNREFUSED|failed to connect/i,
    text: (engine) => (engine ? "无法连接到内核" : "无法连接到服务器"),
  },
  {
    pattern:
      /connection (was )?reset|ECONNRESET|recv failure|send failure|empty reply from server|connection (was )?(lost|closed)|load failed|failed to fetch|networkerror|network error/i,
    text: (engine) => (engine ? "与内核的连接已中断" : NETWORK_DOWN),
  },
];

const LOOPBACK = /\b127\.0\.0\.1\b|\blocalhost\b/;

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

export function describeFailure(failure: unknown, context: FailureContext = {}): FailureText {
  const raw = rawText(failure);
  const rule = TRANSPORT.find((r) => r.pattern.test(raw));
  if (!rule) return { text: raw, detail: null };
  return { text: rule.text(context.engine === true || LOOPBACK.test(raw)), detail: raw };
}

/** A failure to reach the other end or to hear back from it, rather than an answer it gave. */
export function isTransportFailure(failure: unknown): boolean {
  const raw = rawText(failure);
  return TRANSPORT.some((r) => r.pattern.test(raw));
}

export function errorText(failure: unknown, context: FailureContext = {}): string {
  return describeFailure(failure, context).text;
}

/** The error bar's text and, for a translated failure, its detail. */
export function showFailure(
  views: { errorBar: { value: string | null }; errorBarDetail: { value: FailureText | null } },
  failure: unknown,
  context: FailureContext = {},
): void {
  const described = describeFailure(failure, context);
  views.errorBarDetail.value = described.detail ? described : null;
  views.errorBar.value = described.text;
}

/** The detail for the text the error bar shows now, if it has one. */
export function errorBarDetail(text: string | null, detail: FailureText | null): string | null {
  return text !== null && detail?.text === text ? detail.detail : null;
}

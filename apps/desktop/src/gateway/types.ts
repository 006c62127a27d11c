// Records of the Vantorix service as the front end reads them. Every field may be missing in a
// reply; callers treat a missing field as absent. Type aliases (not interfaces) so that replies
// also pass where a plain record is expected.

export type FetchFunction = typeof fetch;

export type ModelEntry = {
  id: string;
  name: string;
  vendor: string;
  context?: string;
  input_usd_per_mtok?: number;
  output_usd_per_mtok?: number;
  input_cents_per_mtok?: number;
  output_cents_per_mtok?: number;
  recommended?: boolean;
  badge?: string;
  free?: boolean;
  /** Takes images as input beside text. */
  images?: boolean;
};

export type SessionReply = {
  session?: string;
};

export type ServiceConfig = {
  alipay_login?: boolean;
  google_login?: boolean;
};

export type AccountReply = {
  user?: { id?: string | number; email?: string; name?: string };
  subscription?: { plan?: string; active?: boolean; expires_at?: string | number | null };
  plans?: { id?: string; name?: string }[];
};

export type GatewayTokenReply = {
  token?: string;
  base_url?: string;
};

/**
 * A figure of the service as read at the client: absent when not sent, null when sent but not
 * a usable number (null, text, negative, not finite), so that screens can show "—".
 */
export type Figure = number | null;

export type UsageModelRow = {
  provider?: string;
  model?: string;
  requests?: Figure;
  total_tokens?: Figure;
  cost_micro_usd?: Figure;
  /** Median and 95th percentile time to the first token over the model's successful calls. */
  ttft_p50_ms?: Figure;
  ttft_p95_ms?: Figure;
  error_rate?: Figure;
};

export type UsageSummary = {
  total_tokens?: Figure;
  requests?: Figure;
  input_tokens?: Figure;
  output_tokens?: Figure;
  cache_hit_rate?: Figure;
  cached_tokens?: Figure;
  reasoning_tokens?: Figure;
  cost_micro_usd?: Figure;
  unit_cost_micro_usd_per_m?: Figure;
  gen_tps?: Figure;
  avg_ttft_ms?: Figure;
  avg_latency_ms?: Figure;
  p95_latency_ms?: Figure;
  error_rate?: Figure;
  avg_output_tokens?: Figure;
  models?: UsageModelRow[];
};

export type UsageSummaryReply = {
  summary?: UsageSummary;
};

export type ServiceProvider = {
  id?: string;
  name?: string;
  region?: string;
  prefixes?: string[];
};

export type ProvidersReply = {
  providers?: ServiceProvider[];
};

export type ProviderKey = {
  id: string;
  provider: string;
  provider_name?: string;
  masked?: string;
  status?: string;
  verify_state?: string;
  verify_detail?: string;
};

export type KeysReply = {
  keys?: ProviderKey[];
};

export type NewProviderKey = {
  key: string;
  /** Default "auto": the service files the key by its prefix. */
  provider?: string;
  label?: string;
  baseUrl?: string;
};

export type CreateKeyReply = {
  message?: string;
};

export type KeyModelsReply = {
  plan?: string;
  models?: { id?: string; name?: string }[];
};

export type AlipayQrStart = {
  url?: string;
  state?: string;
  message?: string;
};

export type AlipayQrPoll = {
  status?: string;
  ticket?: string;
  error?: string;
};

export type MarketRow = {
  rank?: Figure;
  model?: string;
  name?: string;
  vendor?: string;
  /** Display text, e.g. "12.8K". */
  tokens?: string;
  blend_usd?: Figure;
  share?: string;
  /** The finite numbers of the reply's list, in order. */
  spark?: number[];
  wow?: string;
};

export type MarketRanking = {
  rows: MarketRow[];
  /** Dollar-to-yuan rate; 7.2 when the reply has none. */
  fx: number;
};

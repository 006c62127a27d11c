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

export type UsageModelRow = {
  provider?: string;
  model?: string;
  requests?: number;
  total_tokens?: number;
  cost_micro_usd?: number;
};

export type UsageSummary = {
  total_tokens?: number;
  requests?: number;
  input_tokens?: number;
  output_tokens?: number;
  cache_hit_rate?: number;
  cached_tokens?: number;
  reasoning_tokens?: number;
  cost_micro_usd?: number;
  unit_cost_micro_usd_per_m?: number;
  gen_tps?: number;
  avg_ttft_ms?: number;
  avg_latency_ms?: number;
  p95_latency_ms?: number;
  error_rate?: number;
  avg_output_tokens?: number;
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
  rank?: number;
  model?: string;
  name?: string;
  vendor?: string;
  tokens?: string;
  blend_usd?: number;
  share?: string;
  spark?: number[];
  wow?: string;
};

export type MarketRanking = {
  rows?: MarketRow[];
  fx?: number;
};

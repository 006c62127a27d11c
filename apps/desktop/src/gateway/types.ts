// Records of the Vantorix service as the front end reads them. Every field may be missing in a
// reply; callers treat a missing field as absent.

export type FetchFunction = typeof fetch;

export interface ModelEntry {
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
}

export interface SessionReply {
  session?: string;
}

export interface ServiceConfig {
  alipay_login?: boolean;
  google_login?: boolean;
}

export interface AccountReply {
  user?: { id?: string; email?: string; name?: string };
  subscription?: { plan?: string; active?: boolean; expires_at?: string | number | null };
  plans?: { id?: string; name?: string }[];
}

export interface GatewayTokenReply {
  token?: string;
  base_url?: string;
}

export interface UsageModelRow {
  provider?: string;
  model?: string;
  requests?: number;
  total_tokens?: number;
  cost_micro_usd?: number;
}

export interface UsageSummary {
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
}

export interface UsageSummaryReply {
  summary?: UsageSummary;
}

export interface ServiceProvider {
  id?: string;
  name?: string;
  region?: string;
  prefixes?: string[];
}

export interface ProvidersReply {
  providers?: ServiceProvider[];
}

export interface ProviderKey {
  id: string;
  provider: string;
  provider_name?: string;
  masked?: string;
  status?: string;
  verify_state?: string;
  verify_detail?: string;
}

export interface KeysReply {
  keys?: ProviderKey[];
}

export interface NewProviderKey {
  key: string;
  /** Default "auto": the service files the key by its prefix. */
  provider?: string;
  label?: string;
  baseUrl?: string;
}

export interface CreateKeyReply {
  message?: string;
}

export interface KeyModelsReply {
  plan?: string;
  models?: { id?: string; name?: string }[];
}

export interface AlipayQrStart {
  url?: string;
  state?: string;
  message?: string;
}

export interface AlipayQrPoll {
  status?: string;
  ticket?: string;
  error?: string;
}

export interface MarketRow {
  rank?: number;
  model?: string;
  name?: string;
  vendor?: string;
  tokens?: string;
  blend_usd?: number;
  share?: string;
  spark?: number[];
  wow?: string;
}

export interface MarketRanking {
  rows?: MarketRow[];
  fx?: number;
}

// The provider table and the rules that map service records, vendors and key records to a
// provider's display record.
import type { ProviderKey, ServiceProvider } from "../../gateway/types";

export interface ProviderMeta {
  id: string;
  name: string;
  note: string;
  color: string;
  initial: string;
  /** Service providers only: "cn" for a provider in China. */
  region?: string;
  /** Service providers only: key prefixes that recognise its keys. */
  prefixes?: string[];
}

const row = (id: string, name: string, note: string, color: string, initial: string): ProviderMeta => ({
  id,
  name,
  note,
  color,
  initial,
});

export const BUILTIN_PROVIDERS: readonly ProviderMeta[] = [
  row("opencode", "OpenCode Zen / Go", "Zen 按量计费，Go 为低成本订阅", "#111827", "O"),
  row("deepseek", "DeepSeek", "DeepSeek 官方模型，代码与推理", "#4d6bfe", "D"),
  row("openai", "OpenAI", "GPT 系列模型", "#10a37f", "O"),
  row("anthropic", "Anthropic", "Claude 系列模型", "#d97757", "A"),
  row("google", "Google", "Gemini 系列模型", "#4285f4", "G"),
  row("openrouter", "OpenRouter", "一个密钥访问多家模型", "#6467f2", "R"),
  row("moonshot", "Moonshot", "Kimi 系列模型", "#111827", "M"),
  row("zhipu", "智谱", "GLM 系列模型", "#2f6bff", "智"),
  row("qwen", "通义千问", "Qwen 系列模型", "#615ced", "Q"),
  row("xai", "xAI", "Grok 系列模型", "#111111", "X"),
  row("groq", "Groq", "高速推理", "#f55036", "G"),
  row("mistral", "Mistral", "Mistral 系列模型", "#fa520f", "M"),
  row("siliconflow", "SiliconFlow", "聚合开源模型", "#5b6cff", "S"),
];

export const FEATURED_PROVIDERS: readonly string[] = [
  "opencode",
  "anthropic",
  "openai",
  "google",
  "openrouter",
  "deepseek",
];

export const AVATAR_PALETTE: readonly string[] = [
  "#4d6bfe",
  "#10a37f",
  "#d97757",
  "#4285f4",
  "#6467f2",
  "#111827",
  "#f55036",
  "#0a7d43",
  "#8b5cf6",
  "#0891b2",
  "#db2777",
  "#ca8a04",
];

const UNKNOWN_VENDOR_COLOR = "#6b7280";

export function slug(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

/** Palette colour of a provider outside the table, stable per id. */
export function avatarColor(id: string): string {
  let hash = 0;
  // Per character; one outside the basic plane counts by its first UTF-16 unit.
  for (const ch of id) hash = (hash * 31 + ch.charCodeAt(0)) % 9973;
  return AVATAR_PALETTE[hash % AVATAR_PALETTE.length];
}

const firstUpper = (text: string) => (text ? String.fromCodePoint(text.codePointAt(0)!).toUpperCase() : "");

export function regionLabel(region: string | undefined): string {
  return region === "cn" ? "国内" : "海外";
}

export function builtinProvider(id: string): ProviderMeta | undefined {
  return BUILTIN_PROVIDERS.find((p) => p.id === id);
}

export function normalizeServiceProvider(record: ServiceProvider): ProviderMeta {
  const id = record.id ?? "";
  const name = record.name ?? id;
  const extra = { region: record.region, prefixes: record.prefixes ?? [] };
  const builtin = builtinProvider(id);
  if (builtin) return { ...builtin, name: record.name || builtin.name, ...extra };
  return {
    id,
    name,
    note: regionLabel(record.region) + "模型服务 · OpenAI 兼容",
    color: avatarColor(id),
    initial: firstUpper(name),
    ...extra,
  };
}

export function providerForVendor(vendor: string | undefined, fallbackId: string | undefined): ProviderMeta {
  const v = vendor ?? "";
  const s = slug(v);
  const found = BUILTIN_PROVIDERS.find((p) => {
    const nameSlug = slug(p.name);
    return (
      (s !== "" && (s === p.id || s.includes(p.id))) ||
      v === p.name ||
      (s !== "" && nameSlug !== "" && s.includes(nameSlug))
    );
  });
  if (found) return found;
  const name = v || fallbackId || "其他提供商";
  return {
    id: s || name || "gateway",
    name,
    note: "经 Vantorix 转发",
    color: UNKNOWN_VENDOR_COLOR,
    initial: firstUpper(name),
  };
}

export function providerOfKey(key: ProviderKey): ProviderMeta {
  return providerForVendor(key.provider_name || key.provider, key.provider);
}

export function providerById(
  id: string,
  keys: readonly ProviderKey[],
  serviceProviders: readonly ServiceProvider[],
): ProviderMeta | undefined {
  const service = serviceProviders.find((p) => p.id === id);
  if (service) return normalizeServiceProvider(service);
  const builtin = builtinProvider(id);
  if (builtin) return builtin;
  const key = keys.find((k) => k.provider === id);
  return key ? providerOfKey(key) : undefined;
}

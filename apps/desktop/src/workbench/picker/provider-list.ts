// The provider view's rows: featured first, then the service's, the table's and the keys'.
import type { ProviderKey, ServiceProvider } from "../../gateway/types";
import { isConnected } from "./keys";
import {
  BUILTIN_PROVIDERS,
  builtinProvider,
  FEATURED_PROVIDERS,
  normalizeServiceProvider,
  providerOfKey,
  regionLabel,
  type ProviderMeta,
} from "./providers";
import { matchesQuery } from "./search";

export interface ProviderRows {
  connected: ProviderMeta[];
  others: ProviderMeta[];
}

export function allProviders(
  service: readonly ServiceProvider[],
  keys: readonly ProviderKey[],
): ProviderMeta[] {
  const normalized = service.filter((p) => p.id).map(normalizeServiceProvider);
  const candidates = [
    ...FEATURED_PROVIDERS.flatMap((id) => normalized.find((p) => p.id === id) ?? builtinProvider(id) ?? []),
    ...normalized,
    ...BUILTIN_PROVIDERS,
    ...keys.map(providerOfKey),
  ];
  const seen = new Set<string>();
  return candidates.filter((p) => {
    if (seen.has(p.id)) return false;
    seen.add(p.id);
    return true;
  });
}

export function providerRows(
  service: readonly ServiceProvider[],
  keys: readonly ProviderKey[],
  query: string,
): ProviderRows {
  const rank = (p: ProviderMeta) => {
    const i = FEATURED_PROVIDERS.indexOf(p.id);
    return i < 0 ? FEATURED_PROVIDERS.length : i;
  };
  const rows = allProviders(service, keys)
    .filter((p) => matchesQuery(query, [p.id, p.name, p.note, regionLabel(p.region)]))
    .sort((a, b) => rank(a) - rank(b) || a.name.localeCompare(b.name, "zh-CN"));
  return {
    connected: rows.filter((p) => isConnected(p.id, keys)),
    others: rows.filter((p) => !isConnected(p.id, keys)),
  };
}

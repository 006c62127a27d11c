// The list view's model pool, its sections and groups, and the rows the keyboard walks.
import type { ModelEntry } from "../types";
import { BUILTIN_PROVIDERS, providerForVendor, type ProviderMeta } from "./providers";
import { matchesQuery } from "./search";

export interface ModelGroup {
  provider: ProviderMeta;
  models: ModelEntry[];
}

export interface PickerSections {
  favourites: ModelEntry[];
  recent: ModelEntry[];
  groups: ModelGroup[];
}

/** Key models when any key lists one, else the workbench's list; no empty or repeated ids. */
export function modelPool(keyModels: readonly ModelEntry[], models: readonly ModelEntry[]): ModelEntry[] {
  const source = keyModels.length ? keyModels : models;
  const seen = new Set<string>();
  return source.filter((m) => {
    if (!m.id || seen.has(m.id)) return false;
    seen.add(m.id);
    return true;
  });
}

export function modelProvider(model: ModelEntry): ProviderMeta {
  return providerForVendor(model.vendor, model.id);
}

export function modelMatches(model: ModelEntry, query: string): boolean {
  return matchesQuery(query, [model.name, model.id, modelProvider(model).name, model.vendor]);
}

function builtinRank(id: string): number {
  const i = BUILTIN_PROVIDERS.findIndex((p) => p.id === id);
  return i < 0 ? BUILTIN_PROVIDERS.length : i;
}

export function pickerSections(
  pool: readonly ModelEntry[],
  query: string,
  favourites: readonly string[],
  recent: readonly string[],
): PickerSections {
  const searching = query.trim() !== "";
  const byId = new Map(pool.map((m) => [m.id, m]));
  const pick = (ids: readonly string[]) => ids.flatMap((id) => byId.get(id) ?? []);
  const favouriteModels = searching ? [] : pick(favourites);
  const recentModels = searching ? [] : pick(recent.filter((id) => !favourites.includes(id)));

  const takenOut = new Set(searching ? [] : [...favourites, ...recent]);
  const groups = new Map<string, ModelGroup>();
  for (const model of pool) {
    if (takenOut.has(model.id)) continue;
    const provider = modelProvider(model);
    const group = groups.get(provider.id) ?? { provider, models: [] };
    group.models.push(model);
    groups.set(provider.id, group);
  }
  const ordered = [...groups.values()].sort((a, b) => {
    const ra = builtinRank(a.provider.id);
    const rb = builtinRank(b.provider.id);
    if (ra !== rb) return ra - rb;
    return ra < BUILTIN_PROVIDERS.length ? 0 : a.provider.name.localeCompare(b.provider.name);
  });
  const filtered = searching
    ? ordered
        .map((g) => ({ ...g, models: g.models.filter((m) => modelMatches(m, query)) }))
        .filter((g) => g.models.length > 0)
    : ordered;
  return { favourites: favouriteModels, recent: recentModels, groups: filtered };
}

/** Favourites, recent, then the models of expanded groups (of every group while searching). */
export function navigableRows(
  sections: PickerSections,
  query: string,
  collapsed: ReadonlySet<string>,
): ModelEntry[] {
  const searching = query.trim() !== "";
  const rows = searching ? [] : [...sections.favourites, ...sections.recent];
  for (const group of sections.groups) {
    if (searching || !collapsed.has(group.provider.id)) rows.push(...group.models);
  }
  return rows;
}

/** Arrow keys move within the rows and stop at either end. */
export function moveActive(index: number, delta: number, count: number): number {
  if (count === 0) return 0;
  return Math.min(count - 1, Math.max(0, index + delta));
}

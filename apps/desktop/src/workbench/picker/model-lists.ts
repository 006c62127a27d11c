// Favourite and recently used model ids, kept in local storage as JSON lists of texts.
import { parseJsonList, SettingKey, type Settings } from "../settings/settings";

export const STORED_LIMIT = 12;
export const RECENT_LIMIT = 8;

export function parseIdList(text: string): string[] {
  return parseJsonList(text)
    .filter((item): item is string => typeof item === "string")
    .slice(0, STORED_LIMIT);
}

export function readFavourites(settings: Settings): string[] {
  return parseIdList(settings.read(SettingKey.favoriteModels));
}

export function readRecent(settings: Settings): string[] {
  return parseIdList(settings.read(SettingKey.recentModels));
}

function writeList(settings: Settings, key: string, ids: readonly string[]): void {
  settings.write(key, JSON.stringify(ids.slice(0, STORED_LIMIT)));
}

/** The chosen id first, without repeats, at most eight. */
export function withRecent(recent: readonly string[], id: string): string[] {
  return [id, ...recent.filter((r) => r !== id)].slice(0, RECENT_LIMIT);
}

export function rememberRecent(settings: Settings, id: string): string[] {
  const next = withRecent(readRecent(settings), id);
  writeList(settings, SettingKey.recentModels, next);
  return next;
}

export type StarResult = { ok: true; favourites: string[] } | { ok: false; favourites: string[] };

/**
 * Stars or unstars an id. A thirteenth favourite is refused rather than shown starred: only
 * twelve can be stored, and the list must never show a state that was not saved.
 */
export function toggleFavourite(favourites: readonly string[], id: string): StarResult {
  if (favourites.includes(id)) return { ok: true, favourites: favourites.filter((f) => f !== id) };
  if (favourites.length >= STORED_LIMIT) return { ok: false, favourites: [...favourites] };
  return { ok: true, favourites: [...favourites, id] };
}

export function storeFavourites(settings: Settings, favourites: readonly string[]): void {
  writeList(settings, SettingKey.favoriteModels, favourites);
}

export const FAVOURITES_FULL = "最多收藏 " + STORED_LIMIT + " 个模型，请先取消一个收藏";

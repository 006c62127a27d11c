import { describe, expect, it } from "vitest";

import type { ProviderKey } from "../../gateway/types";
import { createSettings } from "../settings/settings";
import { detectProvider, keyStateLine } from "./keys";
import {
  parseIdList,
  readFavourites,
  readRecent,
  rememberRecent,
  storeFavourites,
  toggleFavourite,
} from "./model-lists";
import { normalizeServiceProvider } from "./providers";

function memorySettings(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const settings = createSettings(() => ({
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  }));
  return { data, settings };
}

const ids = (n: number) => Array.from({ length: n }, (_, i) => "m" + (i + 1));

describe("favourites and recent lists", () => {
  it.each([
    ["", []],
    ["not json", []],
    ['{"a":1}', []],
    ['["a", 2, null, "b"]', ["a", "b"]],
    [JSON.stringify(ids(20)), ids(12)],
  ])("stored %j reads %j", (text, expected) => expect(parseIdList(text)).toEqual(expected));

  it("choosing nine models keeps the latest eight, newest first, without repeats", () => {
    const { settings, data } = memorySettings();
    for (const id of [...ids(9), "m5"]) rememberRecent(settings, id);
    expect(readRecent(settings)).toEqual(["m5", "m9", "m8", "m7", "m6", "m4", "m3", "m2"]);
    expect(JSON.parse(data.get("corvane.recentModels")!)).toHaveLength(8);
  });

  it("a thirteenth favourite is refused and nothing unsaved is shown", () => {
    const { settings } = memorySettings({ "corvane.favoriteModels": JSON.stringify(ids(12)) });
    const full = readFavourites(settings);
    const refused = toggleFavourite(full, "m13");
    expect(refused).toEqual({ ok: false, favourites: ids(12) });
    const unstarred = toggleFavourite(full, "m3");
    expect(unstarred.ok).toBe(true);
    const restarred = toggleFavourite(unstarred.favourites, "m13");
    expect(restarred).toEqual({ ok: true, favourites: [...ids(12).filter((x) => x !== "m3"), "m13"] });
    storeFavourites(settings, restarred.favourites);
    expect(readFavourites(settings)).toEqual(restarred.favourites);
  });

  it("a store that throws loses the write without failing", () => {
    const settings = createSettings(() => {
      throw new Error("disabled");
    });
    expect(() => storeFavourites(settings, ["a"])).not.toThrow();
    expect(readFavourites(settings)).toEqual([]);
  });
});

describe("key records", () => {
  const key = (extra: Partial<ProviderKey>): ProviderKey => ({ id: "k", provider: "deepseek", ...extra });
  it.each([
    [{ masked: "sk-••••abcd", status: "active", verify_state: "valid" }, "sk-••••abcd · 已验证"],
    [{ status: "revoked", verify_state: "valid" }, "已加密保存 · 已断开"],
    [
      { status: "active", verify_state: "invalid", verify_detail: "HTTP 401 bad key" },
      "已加密保存 · HTTP 401 bad key",
    ],
    [{ status: "active" }, "已加密保存 · 未验证"],
  ])("%j reads %j", (extra, line) => expect(keyStateLine(key(extra))).toBe(line));

  const providers = [
    { id: "openai", name: "OpenAI", region: "global", prefixes: ["sk-"] },
    { id: "anthropic", name: "Anthropic", region: "global", prefixes: ["sk-ant-"] },
    { id: "opencode", name: "OpenCode", region: "global", prefixes: ["sk-oc-", ""] },
  ].map(normalizeServiceProvider);

  it.each([
    ["sk-ant-api03-xyz", "anthropic"],
    ["  sk-oc-go-1  ", "opencode"],
    ["sk-proj-1", "openai"],
    ["gsk_1", null],
    ["", null],
  ])("key %j is detected as %s (longest prefix first)", (text, id) => {
    expect(detectProvider(text, providers)?.id ?? null).toBe(id);
  });
});

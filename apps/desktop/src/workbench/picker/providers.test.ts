import { describe, expect, it } from "vitest";

import { allProviders, providerRows } from "./provider-list";
import { avatarColor, normalizeServiceProvider, providerById, providerForVendor, slug } from "./providers";

describe("provider resolution", () => {
  it.each([
    ["DeepSeek", "deepseek"],
    ["deepseek-ai", "deepseek"],
    ["通义千问", "qwen"],
    ["Moonshot AI", "moonshot"],
    ["OpenCode Zen / Go", "opencode"],
    ["Mistral AI", "mistral"],
    ["xAI", "xai"],
  ])("vendor %s maps to %s", (vendor, id) => {
    expect(providerForVendor(vendor, "fallback").id).toBe(id);
  });

  it.each([
    ["Acme Labs", "m1", { id: "acme-labs", name: "Acme Labs" }],
    ["", "my-model", { id: "my-model", name: "my-model", initial: "M" }],
    ["", "", { id: "其他提供商", name: "其他提供商" }],
    ["百川", "x", { id: "百川", name: "百川", initial: "百" }],
  ])("unknown vendor %j (fallback %j) becomes its own provider", (vendor, fallback, expected) => {
    expect(providerForVendor(vendor, fallback)).toMatchObject({
      ...expected,
      note: "经 Vantorix 转发",
      color: "#6b7280",
    });
  });

  it.each([
    ["Hello, World!", "hello-world"],
    ["--GPT 4o--", "gpt-4o"],
    ["智谱", ""],
  ])("slug of %j is %j", (text, expected) => expect(slug(text)).toBe(expected));

  it.each([
    ["", "#4d6bfe"],
    ["a", "#10a37f"],
    ["acme", "#ca8a04"],
    ["minimax", "#0a7d43"],
    ["智谱AI", "#6467f2"],
    // a character outside the basic plane counts once, by its first UTF-16 unit
    ["😀x", "#4285f4"],
  ])("colour hash of %j is %s", (id, color) => expect(avatarColor(id)).toBe(color));

  it("normalises service records: table rows keep their look, others get a region note and hash colour", () => {
    expect(
      normalizeServiceProvider({ id: "openai", name: "OpenAI Global", region: "global", prefixes: ["sk-"] }),
    ).toMatchObject({
      name: "OpenAI Global",
      color: "#10a37f",
      note: "GPT 系列模型",
      prefixes: ["sk-"],
    });
    expect(normalizeServiceProvider({ id: "minimax", name: "minimax", region: "cn" })).toMatchObject({
      note: "国内模型服务 · OpenAI 兼容",
      color: "#0a7d43",
      initial: "M",
    });
    expect(normalizeServiceProvider({ id: "acme", name: "acme", region: "global" }).note).toBe(
      "海外模型服务 · OpenAI 兼容",
    );
  });

  it("providerById prefers the service's record, then the table, then a key's vendor", () => {
    const service = [{ id: "deepseek", name: "DeepSeek CN", region: "cn" }];
    const keys = [{ id: "k1", provider: "acme", provider_name: "Acme Labs" }];
    expect(providerById("deepseek", keys, service)?.name).toBe("DeepSeek CN");
    expect(providerById("groq", keys, service)?.name).toBe("Groq");
    expect(providerById("acme", keys, service)?.name).toBe("Acme Labs");
    expect(providerById("nobody", keys, service)).toBeUndefined();
  });
});

describe("provider list", () => {
  const service = [
    { id: "deepseek", name: "DeepSeek", region: "cn", prefixes: ["sk-"] },
    { id: "minimax", name: "MiniMax", region: "cn", prefixes: ["mm-"] },
  ];

  it("lists featured providers first, each id once, then the rest by name", () => {
    const keys = [{ id: "k", provider: "acme", provider_name: "Acme", status: "active" }];
    const ids = allProviders(service, keys).map((p) => p.id);
    expect(ids.slice(0, 6)).toEqual(["opencode", "anthropic", "openai", "google", "openrouter", "deepseek"]);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids).toContain("acme");
    const rows = providerRows(service, keys, "");
    expect(rows.connected.map((p) => p.id)).toEqual(["acme"]);
    expect(rows.others.slice(0, 6).map((p) => p.id)).toEqual([
      "opencode",
      "anthropic",
      "openai",
      "google",
      "openrouter",
      "deepseek",
    ]);
  });

  it.each([
    ["国内", ["deepseek", "minimax"]],
    ["mini max", ["minimax"]],
    ["Claude", ["anthropic"]],
    ["zzz", []],
  ])("searches id, name, note and region label: %s", (query, ids) => {
    expect(providerRows(service, [], query).others.map((p) => p.id)).toEqual(ids);
  });

  it("a revoked key does not count as connected", () => {
    const rows = providerRows(service, [{ id: "k", provider: "deepseek", status: "revoked" }], "");
    expect(rows.connected).toEqual([]);
  });
});

import { describe, expect, it } from "vitest";

import { readUsageSummary } from "../../gateway/usage-reply";
import { demoAccount } from "../preview/preview-data";
import { accountRows, keyRows, modelTable, summaryLine, usageGridCells } from "./tallyscope";

const cells = (raw: unknown) =>
  Object.fromEntries(usageGridCells(readUsageSummary(raw)!).map((c) => [c.label, c.value]));

describe("usage grid", () => {
  it("shows the fourteen figures in order with the service's values", () => {
    const grid = usageGridCells(
      readUsageSummary({
        total_tokens: 182400,
        requests: 12,
        input_tokens: 120000,
        output_tokens: 62400,
        cache_hit_rate: 0.005,
        cached_tokens: 600,
        reasoning_tokens: 999,
        cost_micro_usd: 1234,
        unit_cost_micro_usd_per_m: 25_000_000,
        gen_tps: 41.26,
        avg_ttft_ms: 850.4,
        avg_latency_ms: 1500,
        p95_latency_ms: 0,
        error_rate: 0,
        avg_output_tokens: 500 / 3,
      })!,
    );
    expect(grid.map((c) => [c.label, c.value])).toEqual([
      ["总 tokens", "182K"],
      ["请求数", "12"],
      ["输入 tokens", "120K"],
      ["输出 tokens", "62.4K"],
      ["缓存命中", "0.50%"],
      ["推理 tokens", "999"],
      ["花费", "$0.0012"],
      ["单价", "$25.00/M"],
      ["生成速度", "41.3 tok/s"],
      ["首字延迟", "850ms"],
      ["平均延迟", "1.50s"],
      ["P95 延迟", "—"],
      ["错误率", "0%"],
      ["平均输出", "167"],
    ]);
    expect(grid[4].hint).toBe("600");
  });

  // Whatever the service sends, a figure reads as a figure or as "—".
  it.each<[string, unknown]>([
    ["absent", undefined],
    ["null", null],
    ["text", "12"],
    ["negative", -3],
    ["not finite", "NaN"],
    ["an object", { value: 1 }],
  ])("a %s figure shows — in every cell", (_name, value) => {
    const raw = Object.fromEntries(
      ["total_tokens", "requests", "cache_hit_rate", "cost_micro_usd", "unit_cost_micro_usd_per_m", "gen_tps"]
        .concat(["avg_ttft_ms", "error_rate", "avg_output_tokens", "cached_tokens"])
        .map((k) => [k, value]),
    );
    const shown = cells(raw);
    for (const label of [
      "总 tokens",
      "请求数",
      "缓存命中",
      "花费",
      "单价",
      "生成速度",
      "首字延迟",
      "错误率",
    ]) {
      expect(shown[label], label).toBe("—");
    }
    expect(JSON.stringify(usageGridCells(readUsageSummary(raw)!))).not.toMatch(/NaN|undefined|null/);
  });

  it.each<[string, string | null]>([
    ["loading without a summary", "读取中…"],
    ["idle without a summary", "登录后显示 Tallyscope 指标"],
  ])("%s", (name, line) => {
    expect(summaryLine(null, name.startsWith("loading"))).toBe(line);
  });

  it("with a summary the grid stands in place of the line", () => {
    expect(summaryLine({}, true)).toBeNull();
  });
});

describe("model table", () => {
  const row = (i: number, extra: Record<string, unknown> = {}) => ({
    provider: "local",
    model: "m" + i,
    requests: i,
    total_tokens: 1000 * i,
    cost_micro_usd: 25_000_000,
    ...extra,
  });

  it("lists the first six rows with the four columns of a plain service", () => {
    const table = modelTable(
      readUsageSummary({ models: Array.from({ length: 10 }, (_, i) => row(i + 1)) })!,
    )!;
    expect(table.headings).toEqual(["模型", "请求", "tokens", "花费"]);
    expect(table.rows).toHaveLength(6);
    expect(table.rows[1]).toMatchObject({ title: "local / m2", cells: ["m2", "2", "2.0K", "$25.00"] });
  });

  it("adds speed and error columns when the service sends them; — where a row lacks a figure", () => {
    const table = modelTable(
      readUsageSummary({
        models: [
          row(1, { ttft_p50_ms: 420, ttft_p95_ms: 1500, error_rate: 1 / 3 }),
          row(2, { ttft_p50_ms: null, ttft_p95_ms: "slow", error_rate: 0 }),
        ],
      })!,
    )!;
    expect(table.headings).toEqual(["模型", "请求", "tokens", "花费", "首字中位", "首字 P95", "错误率"]);
    expect(table.rows.map((r) => r.cells.slice(4))).toEqual([
      ["420ms", "1.50s", "33.3%"],
      ["—", "—", "0%"],
    ]);
  });

  it("has no table without model rows", () => {
    expect(modelTable(readUsageSummary({ models: [] })!)).toBeNull();
    expect(modelTable(readUsageSummary({ models: "x" })!)).toBeNull();
  });
});

describe("keys and account rows", () => {
  it.each<[string, Parameters<typeof keyRows>[0][0], { name: string; state: string; on: boolean }]>([
    [
      "verified",
      {
        id: "1",
        provider: "deepseek",
        provider_name: "DeepSeek",
        masked: "sk-d••••1234",
        verify_state: "valid",
      },
      { name: "DeepSeek", state: "sk-d••••1234 · 已验证", on: true },
    ],
    [
      "revoked",
      { id: "2", provider: "openai", status: "revoked", verify_state: "valid" },
      { name: "openai", state: "已加密保存 · 已断开", on: false },
    ],
    [
      "failed check",
      { id: "3", provider: "x", status: "active", verify_detail: "HTTP 401" },
      { name: "x", state: "已加密保存 · HTTP 401", on: true },
    ],
    ["unchecked", { id: "4", provider: "x" }, { name: "x", state: "已加密保存 · 未验证", on: true }],
  ])("%s key", (_name, key, expected) => {
    expect(keyRows([key])[0]).toMatchObject(expected);
  });

  it("account rows fall back to the engine's gateway base, Free and —", () => {
    expect(accountRows(null, "http://g/v1").map((r) => r.value)).toEqual(["—", "Free", "http://g/v1", "—"]);
    expect(accountRows(null, "").map((r) => r.value)).toEqual(["—", "Free", "—", "—"]);
    expect(accountRows(demoAccount("http://s/v1"), "http://g/v1").map((r) => r.value)).toEqual([
      "demo@vantorix.example",
      "Pro",
      "http://s/v1",
      "vx-demo•••••••0000",
    ]);
  });
});

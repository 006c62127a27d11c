import { describe, expect, it } from "vitest";

import { readFx, readMarketRows } from "../../gateway/market-reply";
import { marketCardState, marketLine, marketPrice, rankingLine, sparkline } from "./market";

describe("market cards", () => {
  const rows = readMarketRows(Array.from({ length: 8 }, (_, i) => ({ rank: i + 1, model: "m" + i })));

  it.each<[string, Parameters<typeof marketCardState>[0], string]>([
    ["first load", { rows: null, loading: true, failed: false }, "正在加载行情…"],
    ["failed", { rows, loading: false, failed: true }, "行情加载失败，请稍后重试"],
    ["empty reply", { rows: [], loading: false, failed: false }, "暂无行情数据"],
    ["reload keeps rows", { rows, loading: true, failed: false }, "rows 6"],
    ["rows", { rows, loading: false, failed: false }, "rows 6"],
  ])("%s", (_name, data, expected) => {
    const state = marketCardState(data);
    expect(state.kind === "rows" ? "rows " + state.rows.length : state.text).toBe(expected);
  });

  it.each<[unknown, unknown, string]>([
    [0.001, undefined, "¥0.0072"],
    [1, undefined, "¥7.20"],
    [1, 7.1, "¥7.10"],
    [1, 0, "¥7.20"],
    [1, "7", "¥7.20"],
    [undefined, 7.1, "—"],
    ["1.5", 7.1, "—"],
    [-1, 7.1, "—"],
    [null, 7.1, "—"],
  ])("blend %j at fx %j is %s", (blend, fx, text) => {
    const [row] = readMarketRows([{ blend_usd: blend }]);
    expect(marketPrice(row.blend_usd, readFx(fx))).toBe(text);
  });

  it("ranking and market lines fall back to name, vendor and —", () => {
    const [full, bare, named, priced] = readMarketRows([
      {
        rank: 2,
        model: "ds",
        name: "DeepSeek",
        vendor: "DeepSeek",
        tokens: "12.8K",
        share: "41.2%",
        wow: "-3.1%",
      },
      {},
      { name: "Qwen", vendor: "通义千问", wow: "+2.0%", spark: [1, "x", 3] },
      { model: "k", blend_usd: 0.454, wow: "new" },
    ]);
    expect(rankingLine(full, 7.2)).toEqual({
      rank: "2",
      name: "ds",
      vendor: "DeepSeek",
      tokens: "12.8K",
      price: "—",
    });
    expect(rankingLine(bare, 7.2)).toEqual({ rank: "—", name: "—", vendor: "", tokens: "—", price: "—" });
    expect(marketLine(full, 7.2)).toMatchObject({ sub: "占 41.2%", falling: true, spark: null });
    expect(marketLine(named, 7.2)).toMatchObject({ name: "Qwen", sub: "通义千问", falling: false });
    expect(marketLine(named, 7.2).spark?.points).toBe("2.0,18.0 70.0,2.0");
    // A price per million tokens says so; a model new this week says so in Chinese.
    expect(rankingLine(priced, 7.2).price).toBe("¥3.27/M");
    expect(marketLine(priced, 7.2)).toMatchObject({ price: "¥3.27/M", wow: "新上", falling: false });
  });
});

describe("sparkline", () => {
  it.each<[string, unknown[], string | null, string | null]>([
    ["one value", [5], null, null],
    ["one finite value among junk", [5, NaN, "3"], null, null],
    ["two rising", [1, 3], "2.0,18.0 70.0,2.0", "rise"],
    ["flat", [4, 4, 4], "2.0,18.0 36.0,18.0 70.0,18.0", "rise"],
    ["many falling", [10, 2, 6, 0], "2.0,2.0 24.7,14.8 47.3,8.4 70.0,18.0", "fall"],
  ])("%s", (_name, values, points, trend) => {
    const line = sparkline(values);
    expect(line?.points ?? null).toBe(points);
    expect(line?.trend ?? null).toBe(trend);
  });
});

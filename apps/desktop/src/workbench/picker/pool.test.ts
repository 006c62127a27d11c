import { describe, expect, it } from "vitest";

import type { ModelEntry } from "../types";
import { modelPool, moveActive, navigableRows, pickerSections } from "./pool";
import { priceText } from "./price";
import { matchesQuery } from "./search";

const m = (id: string, vendor: string, extra: Partial<ModelEntry> = {}): ModelEntry => ({
  id,
  name: id,
  vendor,
  ...extra,
});

const catalogue = [
  m("mistral-large", "Mistral"),
  m("gpt-4o", "OpenAI", { name: "GPT-4o" }),
  m("deepseek-v4-pro", "deepseek-ai"),
  m("acme-1", "Acme Labs"),
  m("zeta-1", "Zeta"),
  m("lonely", ""),
  m("deepseek-v4-flash", "DeepSeek"),
  m("gpt-4o", "OpenAI"),
  m("", "OpenAI"),
];

describe("model pool and groups", () => {
  it("key models replace the catalogue; empty and repeated ids are dropped", () => {
    expect(modelPool([], catalogue).map((x) => x.id)).toEqual([
      "mistral-large",
      "gpt-4o",
      "deepseek-v4-pro",
      "acme-1",
      "zeta-1",
      "lonely",
      "deepseek-v4-flash",
    ]);
    expect(modelPool([m("k1", "DeepSeek")], catalogue).map((x) => x.id)).toEqual(["k1"]);
  });

  it("groups by provider: table rows in table order, then the rest by name", () => {
    const { groups } = pickerSections(modelPool([], catalogue), "", [], []);
    expect(groups.map((g) => [g.provider.id, g.models.map((x) => x.id)])).toEqual([
      ["deepseek", ["deepseek-v4-pro", "deepseek-v4-flash"]],
      ["openai", ["gpt-4o"]],
      ["mistral", ["mistral-large"]],
      ["acme-labs", ["acme-1"]],
      ["lonely", ["lonely"]],
      ["zeta", ["zeta-1"]],
    ]);
  });

  it("favourites and recent show apart from the groups until a query is typed", () => {
    const pool = modelPool([], catalogue);
    const plain = pickerSections(pool, "", ["gpt-4o", "gone"], ["acme-1", "gpt-4o", "zeta-1"]);
    expect(plain.favourites.map((x) => x.id)).toEqual(["gpt-4o"]);
    expect(plain.recent.map((x) => x.id)).toEqual(["acme-1", "zeta-1"]);
    expect(plain.groups.flatMap((g) => g.models.map((x) => x.id))).not.toContain("gpt-4o");
    expect(navigableRows(plain, "", new Set(["deepseek"])).map((x) => x.id)).toEqual([
      "gpt-4o",
      "acme-1",
      "zeta-1",
      "mistral-large",
      "lonely",
    ]);

    const searching = pickerSections(pool, "gpt4", ["gpt-4o"], ["acme-1"]);
    expect(searching.favourites).toEqual([]);
    expect(searching.groups.map((g) => g.provider.id)).toEqual(["openai"]);
    // collapsed groups still list their matches while searching
    expect(navigableRows(searching, "gpt4", new Set(["openai"])).map((x) => x.id)).toEqual(["gpt-4o"]);
  });

  it.each([
    ["gpt4", ["GPT-4o"], true],
    ["GPT 4O", ["gpt-4o"], true],
    ["  ", ["anything"], true],
    ["千问", ["通义千问"], true],
    ["claude", ["gpt-4o", "OpenAI"], false],
  ])("query %j against %j matches: %s", (query, fields, expected) => {
    expect(matchesQuery(query, fields)).toBe(expected);
  });

  it("a query finds models by provider name and vendor", () => {
    const { groups } = pickerSections(modelPool([], catalogue), "acme labs", [], []);
    expect(groups.map((g) => g.models.map((x) => x.id))).toEqual([["acme-1"]]);
  });

  it.each([
    [0, -1, 3, 0],
    [2, 1, 3, 2],
    [1, 1, 3, 2],
    [0, 1, 0, 0],
  ])("active row %i moved by %i among %i rows is %i", (index, delta, count, expected) => {
    expect(moveActive(index, delta, count)).toBe(expected);
  });
});

describe("price text", () => {
  it.each([
    [{ free: true, input_usd_per_mtok: 3 }, "免费"],
    [{ input_usd_per_mtok: 3, output_usd_per_mtok: 15 }, "$3 / $15"],
    [{ input_usd_per_mtok: 0.275, output_usd_per_mtok: 1.1 }, "$0.28 / $1.10"],
    [{ input_cents_per_mtok: 200, output_cents_per_mtok: 850 }, "$2 / $8.50"],
    [{ input_usd_per_mtok: 1 }, ""],
    [{}, ""],
  ])("%j reads %j", (prices, expected) => expect(priceText(m("x", "y", prices))).toBe(expected));
});

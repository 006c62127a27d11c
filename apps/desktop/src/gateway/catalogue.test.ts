import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startLoopbackServer, type LoopbackServer } from "../testing/loopback-server";
import { catalogueUrl, loadPricingCatalogue, parseCatalogue } from "./catalogue";
import { engineGatewayBase } from "./gateway-base";

describe("catalogueUrl", () => {
  it.each([
    ["https://gw.example", "https://gw.example/pricing.json"],
    ["https://gw.example///", "https://gw.example/pricing.json"],
    ["https://gw.example/v1", "https://gw.example/pricing.json"],
    ["https://gw.example/v1/", "https://gw.example/pricing.json"],
    ["https://gw.example/v1/v1", "https://gw.example/v1/pricing.json"],
    ["https://gw.example/api", "https://gw.example/api/pricing.json"],
  ])("%s → %s", (base, url) => {
    expect(catalogueUrl(base)).toBe(url);
  });
});

describe("parseCatalogue", () => {
  const model = (match: unknown, input: unknown, extra: Record<string, unknown> = {}) => ({
    match,
    input,
    output: 2,
    ...extra,
  });

  it.each<[string, unknown, string[]]>([
    ["absent models", {}, []],
    ["not an object", "nope", []],
    ["keeps the first of two equal matches", { models: [model("a", 1), model("a", 0.5)] }, ["a"]],
    ["skips a numeric-text price", { models: [model("a", "1"), model("b", 1)] }, ["b"]],
    ["skips a missing output", { models: [{ match: "a", input: 1 }] }, []],
    ["skips an empty or blank match", { models: [model("  ", 1), model(3, 1), model("c", 1)] }, ["c"]],
    ["trims the match", { models: [model("  deepseek-v4  ", 1)] }, ["deepseek-v4"]],
    [
      "sorts by input price, equal prices in catalogue order",
      { models: [model("c", 3), model("a", 1), model("b2", 2), model("b1", 2), model("z", 0)] },
      ["z", "a", "b2", "b1", "c"],
    ],
    ["skips null elements", { models: [null, model("a", 1)] }, ["a"]],
  ])("%s", (_name, reply, ids) => {
    expect(parseCatalogue(reply).map((m) => m.id)).toEqual(ids);
  });

  it("builds the entry from the element", () => {
    expect(
      parseCatalogue({ models: [model(" m ", 0.5, { vendor: "DeepSeek", context: "128K", output: 2 })] }),
    ).toEqual([
      {
        id: "m",
        name: "m",
        vendor: "DeepSeek",
        context: "128K",
        input_usd_per_mtok: 0.5,
        output_usd_per_mtok: 2,
      },
    ]);
  });

  it.each<[unknown, string | undefined]>([
    [131072, "131072"],
    [undefined, undefined],
    [{ tokens: 1 }, undefined],
  ])("reads context %j as %j", (context, expected) => {
    expect(parseCatalogue({ models: [model("m", 1, { context })] })[0].context).toBe(expected);
  });

  it.each<[unknown, boolean | undefined]>([
    [["text", "image"], true],
    [["text"], undefined],
    ["image", undefined],
    [undefined, undefined],
  ])("reads modalities %j as images %j", (modalities, expected) => {
    expect(parseCatalogue({ models: [model("m", 1, { modalities })] })[0].images).toBe(expected);
  });
});

describe("loadPricingCatalogue", () => {
  let server: LoopbackServer;
  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());

  it("loads /pricing.json from the origin of a /v1/ base", async () => {
    server.setHandler(() => ({ body: JSON.stringify({ models: [{ match: "m", input: 1, output: 2 }] }) }));
    const models = await loadPricingCatalogue(server.origin + "/v1/", fetch);
    expect(models.map((m) => m.id)).toEqual(["m"]);
    const request = server.requests[server.requests.length - 1];
    expect(request.url).toBe("/pricing.json");
    expect(request.headers["accept"]).toBe("application/json");
    expect(request.headers["authorization"]).toBeUndefined();
  });

  it("fails with the HTTP status outside 2xx", async () => {
    server.setHandler(() => ({ status: 404, body: "{}" }));
    await expect(loadPricingCatalogue(server.origin, fetch)).rejects.toThrow("无法读取模型目录（HTTP 404）");
  });

  it("reads an unreadable 2xx reply as an empty catalogue", async () => {
    server.setHandler(() => ({ body: "<html>" }));
    await expect(loadPricingCatalogue(server.origin, fetch)).resolves.toEqual([]);
  });
});

describe("engineGatewayBase", () => {
  it.each<[string | undefined, string, string]>([
    ["https://acct.example/v1", "https://other", "https://acct.example/v1"],
    ["  ", "https://gw.example/", "https://gw.example/v1"],
    [undefined, "https://gw.example/v1//", "https://gw.example/v1"],
    ["", "http://127.0.0.1:8080", "http://127.0.0.1:8080/v1"],
  ])("account %j, address %s → %s", (account, address, base) => {
    expect(engineGatewayBase(account, address)).toBe(base);
  });
});

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startLoopbackServer, type LoopbackServer } from "../testing/loopback-server";
import { loadMarketRanking, pollAlipayScan, startAlipayScan } from "./plain-requests";

let server: LoopbackServer;
beforeAll(async () => {
  server = await startLoopbackServer();
});
afterAll(() => server.close());

function last() {
  return server.requests[server.requests.length - 1];
}

describe("Alipay scan requests", () => {
  it("starts a scan without token or Accept header", async () => {
    server.setHandler(() => ({ body: '{"url":"https://qr/1","state":"st 1"}' }));
    await expect(startAlipayScan(server.origin + "/", fetch)).resolves.toEqual({
      url: "https://qr/1",
      state: "st 1",
    });
    expect(last().url).toBe("/api/auth/alipay/qr/start");
    expect(last().headers["authorization"]).toBeUndefined();
    expect(last().headers["accept"]).not.toBe("application/json");
  });

  it.each<[string, { status?: number; body?: string }, string]>([
    ["500 with a message", { status: 500, body: '{"message":"支付宝未配置"}' }, "支付宝未配置"],
    ["200 without url", { body: '{"state":"s"}' }, "二维码生成失败，请稍后重试"],
    ["503 unreadable", { status: 503, body: "<html>" }, "二维码生成失败，请稍后重试"],
  ])("start fails on %s", async (_name, canned, message) => {
    server.setHandler(() => canned);
    await expect(startAlipayScan(server.origin, fetch)).rejects.toThrow(message);
  });

  it("polls with the encoded state and returns the reply", async () => {
    server.setHandler(() => ({ body: '{"status":"ready","ticket":"t"}' }));
    await expect(pollAlipayScan(server.origin, "a&b", fetch)).resolves.toEqual({
      status: "ready",
      ticket: "t",
    });
    expect(last().url).toBe("/api/auth/alipay/qr/poll?state=a%26b");
  });

  it("rejects an unreadable poll so the next tick tries again", async () => {
    server.setHandler(() => ({ status: 502, body: "<html>" }));
    await expect(pollAlipayScan(server.origin, "s", fetch)).rejects.toThrow();
  });
});

describe("loadMarketRanking", () => {
  it.each<[string, string, number, number]>([
    ["rows and rate", '{"rows":[{"rank":1}],"fx":7.1}', 1, 7.1],
    ["no fx", '{"rows":[]}', 0, 7.2],
    ["zero fx", '{"rows":[],"fx":0}', 0, 7.2],
    ["text fx and rows not a list", '{"rows":{},"fx":"7"}', 0, 7.2],
  ])("%s", async (_name, body, rows, fx) => {
    server.setHandler(() => ({ body }));
    const ranking = await loadMarketRanking(server.origin + "//", fetch);
    expect(ranking.rows).toHaveLength(rows);
    expect(ranking.fx).toBe(fx);
    expect(last().url).toBe("/api/market/index/ranking?scope=day&limit=8&offset=0&interval=15m");
  });

  it.each([
    ["outside 2xx", { status: 500, body: "{}" }],
    ["unreadable", { body: "<html>" }],
  ])("fails when %s", async (_name, canned) => {
    server.setHandler(() => canned);
    await expect(loadMarketRanking(server.origin, fetch)).rejects.toThrow();
  });
});

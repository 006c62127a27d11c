import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { closedPortOrigin, startLoopbackServer, type LoopbackServer } from "../testing/loopback-server";
import type { EngineConnection } from "./connection";
import { engineRequest } from "./request";

let server: LoopbackServer;
let connection: EngineConnection;

beforeAll(async () => {
  server = await startLoopbackServer();
  connection = { url: server.origin, password: "0123456789abcdef".repeat(3) };
});
afterAll(() => server.close());
beforeEach(() => server.setHandler(() => ({ body: "{}" })));

describe("engineRequest", () => {
  it("sends Basic authorisation for the user opencode and JSON bodies", async () => {
    await engineRequest(connection, "/x", { method: "POST", body: { a: 1 }, headers: { "X-Extra": "1" } });
    const request = server.requests[server.requests.length - 1];
    const expected = "Basic " + Buffer.from("opencode:" + connection.password).toString("base64");
    expect(request.headers["authorization"]).toBe(expected);
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.headers["x-extra"]).toBe("1");
    expect(request.body).toBe('{"a":1}');
  });

  it("sends no Content-Type without a body", async () => {
    await engineRequest(connection, "/x");
    const request = server.requests[server.requests.length - 1];
    expect(request.method).toBe("GET");
    expect(request.headers["content-type"]).toBeUndefined();
  });

  it.each<[string, { status?: number; body?: string }, unknown]>([
    ["JSON", { body: '{"id":"s"}' }, { id: "s" }],
    ["an empty body", { body: "" }, null],
    ["a body that is not JSON", { body: "ok" }, null],
    ["a JSON array", { body: "[1]" }, [1]],
  ])("answers %s", async (_name, reply, expected) => {
    server.setHandler(() => reply);
    await expect(engineRequest(connection, "/x")).resolves.toEqual(expected);
  });

  it.each<[string, { status: number; body?: string }, string]>([
    [
      "error.message",
      { status: 400, body: '{"error":{"message":"bad directory"},"message":"m"}' },
      "bad directory",
    ],
    ["message", { status: 404, body: '{"message":"session not found"}' }, "session not found"],
    ["an empty body", { status: 500, body: "" }, "内核请求失败（HTTP 500）"],
    [
      "the engine's own error shape",
      { status: 400, body: '{"name":"BadRequest","data":{"message":"Expected a string"}}' },
      "内核请求失败（HTTP 400）",
    ],
    ["a wrong password", { status: 401, body: "Unauthorized" }, "内核请求失败（HTTP 401）"],
  ])("fails with %s", async (_name, reply, message) => {
    server.setHandler(() => reply);
    await expect(engineRequest(connection, "/x")).rejects.toThrow(message);
  });

  it("fails with the transport's message when nothing answers", async () => {
    const failure = await engineRequest({ url: await closedPortOrigin(), password: "p" }, "/x").catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).not.toBe("");
  });
});

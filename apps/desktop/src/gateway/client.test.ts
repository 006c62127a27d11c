import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { closedPortOrigin, startLoopbackServer, type LoopbackServer } from "../testing/loopback-server";
import { GatewayClient } from "./client";
import { CorvaneError } from "./errors";

let server: LoopbackServer;

beforeAll(async () => {
  server = await startLoopbackServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.setHandler(() => ({ body: "{}" }));
});

function lastRequest() {
  return server.requests[server.requests.length - 1];
}

describe("GatewayClient requests", () => {
  type Call = (client: GatewayClient) => Promise<unknown>;
  // [operation, call, method, path, body (undefined: none sent)]
  it.each<[string, Call, string, string, unknown]>([
    ["login", (c) => c.login("a@b.c", "pw"), "POST", "/api/auth/login", { email: "a@b.c", password: "pw" }],
    [
      "sendCode",
      (c) => c.sendCode("a@b.c"),
      "POST",
      "/api/auth/send-code",
      { email: "a@b.c", purpose: "login" },
    ],
    [
      "loginCode",
      (c) => c.loginCode("a@b.c", "123456"),
      "POST",
      "/api/auth/login-code",
      { email: "a@b.c", code: "123456" },
    ],
    ["alipayTicket", (c) => c.alipayTicket("t1"), "POST", "/api/auth/alipay/ticket", { ticket: "t1" }],
    ["googleTicket", (c) => c.googleTicket("t2"), "POST", "/api/auth/google/ticket", { ticket: "t2" }],
    ["config", (c) => c.config(), "GET", "/api/config", undefined],
    ["account", (c) => c.account(), "GET", "/api/account", undefined],
    ["gatewayToken", (c) => c.gatewayToken(), "GET", "/api/tm/token", undefined],
    ["usageSummary", (c) => c.usageSummary(), "GET", "/api/tm/usage/summary?hours=720", undefined],
    ["usageSummary 24", (c) => c.usageSummary(24), "GET", "/api/tm/usage/summary?hours=24", undefined],
    ["providers", (c) => c.providers(), "GET", "/api/tm/providers", undefined],
    ["keys", (c) => c.keys(), "GET", "/api/tm/keys", undefined],
    [
      "createKey defaults",
      (c) => c.createKey({ key: "sk-1" }),
      "POST",
      "/api/tm/keys",
      { key: "sk-1", provider: "auto", label: "", base_url: "" },
    ],
    [
      "createKey full",
      (c) => c.createKey({ key: "sk-1", provider: "deepseek", label: "team", baseUrl: "https://x/v1" }),
      "POST",
      "/api/tm/keys",
      { key: "sk-1", provider: "deepseek", label: "team", base_url: "https://x/v1" },
    ],
    ["keyModels", (c) => c.keyModels("k1"), "GET", "/api/tm/keys/k1/models", undefined],
    ["verifyKey", (c) => c.verifyKey("k1"), "POST", "/api/tm/keys/k1/verify", {}],
    ["revokeKey", (c) => c.revokeKey("k1"), "POST", "/api/tm/keys/k1/revoke", undefined],
    [
      "keyModels encodes",
      (c) => c.keyModels("../token?x=1"),
      "GET",
      "/api/tm/keys/..%2Ftoken%3Fx%3D1/models",
      undefined,
    ],
    ["verifyKey encodes", (c) => c.verifyKey("a/b"), "POST", "/api/tm/keys/a%2Fb/verify", {}],
    ["revokeKey encodes", (c) => c.revokeKey("a b#c"), "POST", "/api/tm/keys/a%20b%23c/revoke", undefined],
    ["logout", (c) => c.logout(), "POST", "/api/auth/logout", undefined],
    [
      "deviceStart",
      (c) => c.deviceStart("linux", "box"),
      "POST",
      "/api/app/device/start",
      { platform: "linux", device_name: "box" },
    ],
    ["devicePoll", (c) => c.devicePoll("c1"), "POST", "/api/app/device/poll", { code: "c1" }],
    ["bootstrap", (c) => c.bootstrap(), "GET", "/api/app/bootstrap", undefined],
    ["models", (c) => c.models(), "GET", "/api/app/models", undefined],
    ["sessions", (c) => c.sessions(), "GET", "/api/app/sessions", undefined],
    ["session (encoded id)", (c) => c.session("a/b c"), "GET", "/api/app/sessions/a%2Fb%20c", undefined],
    ["createSession titled", (c) => c.createSession("T"), "POST", "/api/app/sessions", { title: "T" }],
    ["createSession untitled", (c) => c.createSession(), "POST", "/api/app/sessions", {}],
    ["deleteSession", (c) => c.deleteSession("s/1"), "DELETE", "/api/app/sessions/s%2F1", undefined],
    [
      "sendMessage",
      (c) => c.sendMessage("s 1", "hi", { model: "m" }),
      "POST",
      "/api/app/sessions/s%201/messages",
      { text: "hi", model: "m", attachments: [] },
    ],
    ["usage", (c) => c.usage(), "GET", "/api/app/usage?range=month", undefined],
  ])("%s", async (_name, call, method, path, body) => {
    await call(new GatewayClient({ baseUrl: server.origin, token: "tok" }));
    const request = lastRequest();
    expect(request.method).toBe(method);
    expect(request.url).toBe(path);
    expect(request.headers["accept"]).toBe("application/json");
    expect(request.headers["authorization"]).toBe("Bearer tok");
    if (body === undefined) {
      expect(request.body).toBe("");
      expect(request.headers["content-type"]).toBeUndefined();
    } else {
      expect(JSON.parse(request.body)).toEqual(body);
      expect(request.headers["content-type"]).toBe("application/json");
    }
  });

  it("marks the sign-in posts and only them", async () => {
    const client = new GatewayClient({ baseUrl: server.origin });
    await client.login("a", "b");
    await client.loginCode("a", "1");
    await client.alipayTicket("t");
    await client.googleTicket("t");
    await client.sendCode("a");
    await client.account();
    expect(server.requests.map((r) => r.headers["x-corvane-app"])).toEqual([
      "1",
      "1",
      "1",
      "1",
      undefined,
      undefined,
    ]);
  });

  it("sends to the origin with one slash when baseUrl ends in several", async () => {
    const client = new GatewayClient({ baseUrl: server.origin + "///" });
    expect(client.baseUrl).toBe(server.origin);
    await client.config();
    expect(lastRequest().url).toBe("/api/config");
  });

  it("sends no Authorization without a token and follows setToken", async () => {
    const client = new GatewayClient({ baseUrl: server.origin });
    await client.config();
    expect(lastRequest().headers["authorization"]).toBeUndefined();
    client.setToken("s1");
    expect(client.token).toBe("s1");
    await client.config();
    expect(lastRequest().headers["authorization"]).toBe("Bearer s1");
    client.setToken(null);
    await client.config();
    expect(lastRequest().headers["authorization"]).toBeUndefined();
  });
});

describe("GatewayClient replies", () => {
  it.each<[string, { status?: number; statusText?: string; body?: string }, unknown]>([
    ["parsed JSON", { body: '{"session":"s"}' }, { session: "s" }],
    ["200 with an empty body", { body: "" }, undefined],
    ["200 with a body that is not JSON", { body: "<html>ok</html>" }, undefined],
  ])("%s", async (_name, reply, expected) => {
    server.setHandler(() => reply);
    await expect(new GatewayClient({ baseUrl: server.origin }).login("a", "b")).resolves.toEqual(expected);
  });

  it.each<[string, { status: number; statusText?: string; body?: string }, [number, string, string]]>([
    [
      "401 with error and message",
      { status: 401, body: '{"error":"unauthorized","message":"登录已过期"}' },
      [401, "unauthorized", "登录已过期"],
    ],
    ["502 with an HTML body", { status: 502, body: "<html>bad</html>" }, [502, "http_502", "Bad Gateway"]],
    [
      "502 without status text",
      { status: 502, statusText: "", body: "<html/>" },
      [502, "http_502", "请求失败"],
    ],
    [
      "403 with only a message",
      { status: 403, body: '{"message":"无权访问"}' },
      [403, "http_403", "无权访问"],
    ],
    ["500 with a JSON array", { status: 500, statusText: "", body: "[1]" }, [500, "http_500", "请求失败"]],
  ])("%s raises CorvaneError", async (_name, reply, [status, code, message]) => {
    server.setHandler(() => reply);
    const failure = await new GatewayClient({ baseUrl: server.origin }).account().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CorvaneError);
    expect(failure).toMatchObject({ name: "CorvaneError", status, code, message });
  });

  it("raises network_error with the transport's message when nothing answers", async () => {
    const client = new GatewayClient({ baseUrl: await closedPortOrigin() });
    const failure = await client.account().catch((e: unknown) => e);
    expect(failure).toMatchObject({ name: "CorvaneError", status: 0, code: "network_error" });
    expect((failure as Error).message).not.toBe("");
  });

  it.each<[string, unknown]>([
    ["a bare text", "bridge closed"],
    ["an error without a message", new Error("")],
  ])("falls back to the fixed network text for %s", async (_name, rejection) => {
    const client = new GatewayClient({ baseUrl: "http://x", fetchImpl: () => Promise.reject(rejection) });
    await expect(client.account()).rejects.toMatchObject({ status: 0, message: "网络不可用，请稍后重试" });
  });
});

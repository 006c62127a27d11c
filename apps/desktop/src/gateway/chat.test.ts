import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startLoopbackServer, type LoopbackServer } from "../testing/loopback-server";
import { chatEndpoint, ChatClient } from "./chat";

let server: LoopbackServer;
beforeAll(async () => {
  server = await startLoopbackServer();
});
afterAll(() => server.close());

const reply = (content: string) =>
  JSON.stringify({
    choices: [{ message: { role: "assistant", content } }],
    usage: { prompt_tokens: 3, completion_tokens: 4, total_tokens: 7 },
    model: "m-real",
  });

describe("chatEndpoint", () => {
  it.each([
    ["https://gw.example", "https://gw.example/v1/chat/completions"],
    ["https://gw.example//", "https://gw.example/v1/chat/completions"],
    ["https://gw.example/v1/", "https://gw.example/v1/chat/completions"],
    ["https://gw.example/api", "https://gw.example/api/v1/chat/completions"],
  ])("%s → %s", (base, url) => {
    expect(chatEndpoint(base)).toBe(url);
  });
});

describe("ChatClient.chat", () => {
  it("posts the request and returns text, usage and model", async () => {
    server.setHandler(() => ({ body: reply("你好") }));
    const client = new ChatClient({ baseUrl: server.origin, apiKey: "vk-1", fetchImpl: fetch });
    const result = await client.chat({
      model: "m",
      messages: [{ role: "user", content: "hi" }],
      effort: "high",
    });
    expect(result).toEqual({
      text: "你好",
      usage: { prompt_tokens: 3, completion_tokens: 4, total_tokens: 7 },
      model: "m-real",
    });
    const request = server.requests[server.requests.length - 1];
    expect(request.url).toBe("/v1/chat/completions");
    expect(request.headers["authorization"]).toBe("Bearer vk-1");
    expect(request.headers["content-type"]).toBe("application/json");
    expect(JSON.parse(request.body)).toEqual({
      model: "m",
      messages: [{ role: "user", content: "hi" }],
      temperature: 0.7,
      reasoning_effort: "high",
      stream: false,
    });
  });

  it("sends max_tokens and temperature when given and no effort for default", async () => {
    server.setHandler(() => ({ body: reply("x") }));
    const client = new ChatClient({ baseUrl: server.origin, apiKey: "k", fetchImpl: fetch });
    await client.chat({ model: "m", messages: [], temperature: 0, maxTokens: 64, effort: "default" });
    const body = JSON.parse(server.requests[server.requests.length - 1].body);
    expect(body).toEqual({ model: "m", messages: [], temperature: 0, max_tokens: 64, stream: false });
  });

  it("answers an empty usage object when the reply has none", async () => {
    server.setHandler(() => ({ body: JSON.stringify({ choices: [{ message: { content: "x" } }] }) }));
    const client = new ChatClient({ baseUrl: server.origin, apiKey: "k", fetchImpl: fetch });
    await expect(client.chat({ model: "m", messages: [] })).resolves.toEqual({
      text: "x",
      usage: {},
      model: undefined,
    });
  });

  it.each<[string, { status?: number; body?: string }, string]>([
    ["200 with empty choices", { body: '{"choices":[]}' }, "网关返回了空回复"],
    ["200 with empty content", { body: '{"choices":[{"message":{"content":""}}]}' }, "网关返回了空回复"],
    ["200 that is not JSON", { body: "<html>" }, "网关返回了空回复"],
    ["400 with an error text", { status: 400, body: '{"error":"bad model","message":"m"}' }, "bad model"],
    [
      "400 with an error object",
      { status: 400, body: '{"error":{"message":"model not found"}}' },
      "model not found",
    ],
    ["401 with only a message", { status: 401, body: '{"error":{},"message":"invalid key"}' }, "invalid key"],
    [
      "502 with an HTML body",
      { status: 502, body: "<h1>" + "x".repeat(300) },
      ("<h1>" + "x".repeat(300)).slice(0, 200),
    ],
    ["500 with an empty body", { status: 500, body: "" }, "网关请求失败（HTTP 500）"],
  ])("%s fails with the right text", async (_name, canned, message) => {
    server.setHandler(() => canned);
    const client = new ChatClient({ baseUrl: server.origin, apiKey: "k", fetchImpl: fetch });
    const failure = await client.chat({ model: "m", messages: [] }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).name).toBe("Error");
    expect((failure as Error).message).toBe(message);
  });

  it("aborts with the cancel signal", async () => {
    server.setHandler(() => new Promise(() => {}));
    const client = new ChatClient({ baseUrl: server.origin, apiKey: "k", fetchImpl: fetch });
    const controller = new AbortController();
    const pending = client.chat({ model: "m", messages: [], signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toThrow();
  });
});

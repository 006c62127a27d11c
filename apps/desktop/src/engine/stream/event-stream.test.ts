import type { ServerResponse } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { closedPortOrigin, startLoopbackServer, type LoopbackServer } from "../../testing/loopback-server";
import type { EngineConnection } from "../connection";
import { openEventStream, wantedBy } from "./event-stream";

let server: LoopbackServer;
let connection: EngineConnection;

beforeAll(async () => {
  server = await startLoopbackServer();
  connection = { url: server.origin, password: "pw" };
});
afterAll(() => server.close());

const frame = (event: unknown) => "data: " + JSON.stringify(event) + "\n\n";
const assistant = frame({ type: "message.updated", properties: { info: { id: "m", role: "assistant" } } });
const delta = (text: string) =>
  frame({
    type: "message.part.delta",
    properties: { sessionID: "s", messageID: "m", partID: "p", field: "text", delta: text },
  });

function streaming(write: (response: ServerResponse) => void) {
  server.setHandler(() => ({
    respond: (response) => {
      response.writeHead(200, { "Content-Type": "text/event-stream" });
      write(response);
    },
  }));
}

function recorder() {
  const log: string[] = [];
  return {
    log,
    callbacks: {
      onText: (text: string) => log.push("text:" + text),
      onError: (message: string) => log.push("error:" + message),
    },
  };
}

const tick = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe("openEventStream", () => {
  it("reads the turn's text and ends silently with the body", async () => {
    streaming((response) => {
      response.write(assistant + delta("你"));
      setTimeout(() => response.end(delta("好") + "data: {partial"), 50);
    });
    const { log, callbacks } = recorder();
    const stream = openEventStream(connection, "/工作区", "s", callbacks);
    await stream.opened;
    await stream.reading;
    expect(log).toEqual(["text:你", "text:你好"]);
    const request = server.requests[server.requests.length - 1];
    expect(request.url).toBe("/event?directory=%2F%E5%B7%A5%E4%BD%9C%E5%8C%BA");
    expect(request.headers["accept"]).toBe("text/event-stream");
    expect(request.headers["authorization"]).toBe("Basic " + Buffer.from("opencode:pw").toString("base64"));
  });

  it("reports a refused stream once and rejects opened", async () => {
    server.setHandler(() => ({ status: 500, body: "" }));
    const { log, callbacks } = recorder();
    const stream = openEventStream(connection, "/w", "s", callbacks);
    await expect(stream.opened).rejects.toThrow("事件流连接失败（HTTP 500）");
    await stream.reading;
    expect(log).toEqual(["error:事件流连接失败（HTTP 500）"]);
  });

  it("reports a connection failure through onError", async () => {
    const { log, callbacks } = recorder();
    const stream = openEventStream({ url: await closedPortOrigin(), password: "pw" }, "/w", "s", callbacks);
    await expect(stream.opened).rejects.toThrow();
    await stream.reading;
    expect(log).toHaveLength(1);
    expect(log[0]).toMatch(/^error:./);
  });

  it("asks again while the engine takes the request without answering, and gives up in time", async () => {
    let asked = 0;
    server.setHandler(() =>
      ++asked < 3 ? new Promise(() => {}) : { status: 200, body: assistant + delta("a") },
    );
    const { log, callbacks } = recorder();
    const stream = openEventStream(connection, "/w", "s", callbacks, { answerWithinMs: 100 });
    await stream.reading;
    expect([asked, log]).toEqual([3, ["text:a"]]);

    server.setHandler(() => new Promise(() => {}));
    const silent = recorder();
    const given = openEventStream(connection, "/w", "s", silent.callbacks, { answerWithinMs: 50, tries: 2 });
    await expect(given.opened).rejects.toThrow("事件流连接超时");
    await given.reading;
    expect(silent.log).toEqual(["error:事件流连接超时"]);
  });

  it("settles opened when closed before the engine answered, and reports nothing", async () => {
    server.setHandler(() => new Promise(() => {}));
    const { log, callbacks } = recorder();
    const stream = openEventStream(connection, "/w", "s", callbacks);
    await tick(50);
    stream.close();
    stream.close();
    await expect(stream.opened).resolves.toBeUndefined();
    await stream.reading;
    expect(log).toEqual([]);
  });

  it("stops reporting once closed mid-stream", async () => {
    let late: (() => void) | undefined;
    streaming((response) => {
      response.write(assistant + delta("a"));
      late = () => response.end(delta("b"));
    });
    const { log, callbacks } = recorder();
    const stream = openEventStream(connection, "/w", "s", callbacks);
    await stream.opened;
    while (log.length === 0) await tick(10);
    stream.close();
    late?.();
    await stream.reading;
    await tick(50);
    expect(log).toEqual(["text:a"]);
  });
});

describe("which events a turn's stream parses", () => {
  const text = (type: string, sessionID: string, delta = "") =>
    JSON.stringify({ type, properties: { sessionID, messageID: "m", partID: "p", field: "text", delta } });
  const reading = { onText: () => {} };
  it.each([
    ["its own session's delta", text("message.part.delta", "ses_a"), reading, true],
    ["another session's delta", text("message.part.delta", "ses_b"), reading, false],
    ["another session's other events", text("message.part.updated", "ses_b"), reading, true],
    [
      "a delta whose text names the event type",
      text("message.part.updated", "ses_b", '"message.part.delta"'),
      reading,
      true,
    ],
    ["its own delta, on a stream that reads no text", text("message.part.delta", "ses_a"), {}, false],
  ])("%s", (_name, event, callbacks, parsed) => {
    expect(wantedBy("ses_a", callbacks)(event)).toBe(parsed);
  });
});

// Creating a session and sending a prompt against a loopback stand-in of the engine that takes some
// calls and never answers them: nothing is lost, and a prompt sent again is still one message.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

import { afterEach, describe, expect, it } from "vitest";

import { NO_ANSWER } from "./answered";
import type { EngineConnection } from "./connection";
import { createSession } from "./operations";
import { sendPrompt } from "./prompt";

interface StandIn {
  connection: EngineConnection;
  /** Calls per route ("POST /session", "POST /session/ses_1/message"). */
  calls: Map<string, number>;
  /** Prompts the stand-in acted on, by message id. */
  prompts: string[];
  close(): void;
}

const TIMING = { answerWithinMs: 150, tries: 3 };

/**
 * `drop`: how many calls of each route to take and never answer. `slowTurn`: a taken prompt is
 * stored at once but answered only after this long (a long turn, not a lost call).
 */
async function standIn(drop: Record<string, number>, slowTurn = 0): Promise<StandIn> {
  const calls = new Map<string, number>();
  const prompts: string[] = [];
  const held: ServerResponse[] = [];
  const server: Server = createServer((request: IncomingMessage, response: ServerResponse) => {
    const path = (request.url ?? "").split("?")[0];
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      const route = request.method + " " + path;
      const n = (calls.get(route) ?? 0) + 1;
      calls.set(route, n);
      const json = (status: number, value: unknown) => {
        response.writeHead(status, { "Content-Type": "application/json" });
        response.end(JSON.stringify(value));
      };
      if (route === "GET /global/health") return json(200, { healthy: true });
      if (n <= (drop[route] ?? 0)) return void held.push(response);
      if (route === "POST /session") return json(200, { id: "ses_1" });
      const stored = /^GET \/session\/ses_1\/message\/(.+)$/.exec(route);
      if (stored) return prompts.includes(stored[1]) ? json(200, { info: { id: stored[1] } }) : json(404, {});
      if (route === "POST /session/ses_1/message") {
        const { messageID } = JSON.parse(body) as { messageID: string };
        if (!prompts.includes(messageID)) prompts.push(messageID);
        const answer = {
          info: { id: "msg_answer", tokens: { input: 1, output: 2 } },
          parts: [{ type: "text", text: "done" }],
        };
        return void setTimeout(() => json(200, answer), slowTurn);
      }
      json(200, []);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = (server.address() as AddressInfo).port;
  return {
    connection: { url: "http://127.0.0.1:" + port, password: "p".repeat(48) + port },
    calls,
    prompts,
    close() {
      for (const response of held) response.destroy();
      server.closeAllConnections();
      server.close();
    },
  };
}

let engine: StandIn | undefined;
afterEach(() => engine?.close());

describe("calls the engine leaves unanswered", () => {
  it.each([
    ["answered at once", {}, 1],
    ["the first dropped", { "POST /session": 1 }, 2],
    ["two dropped", { "POST /session": 2 }, 3],
  ])("creates the session when %s", async (_name, drop, calls) => {
    engine = await standIn(drop);
    await expect(createSession(engine.connection, "/w", TIMING)).resolves.toBe("ses_1");
    expect(engine.calls.get("POST /session")).toBe(calls);
  });

  it.each([
    ["answered at once", {}, 0, 1],
    ["the first dropped", { "POST /session/ses_1/message": 1 }, 0, 2],
    ["a long turn, taken at once", {}, 600, 1],
  ])("sends the prompt once when %s", async (_name, drop, slowTurn, calls) => {
    engine = await standIn(drop, slowTurn);
    const result = await sendPrompt(
      engine.connection,
      "ses_1",
      "/w",
      "hi",
      "m",
      "default",
      undefined,
      "build",
      { timing: TIMING },
    );
    expect(result.text).toBe("done");
    expect(engine.calls.get("POST /session/ses_1/message")).toBe(calls);
    // Every try carried the same id: the engine acted on one message.
    expect(engine.prompts).toHaveLength(1);
    expect(engine.prompts[0]).toMatch(/^msg_[0-9a-f]{12}[0-9A-Za-z]{14}$/);
  });

  it("gives up with a clear message when no try is answered", async () => {
    engine = await standIn({ "POST /session/ses_1/message": 9 });
    await expect(
      sendPrompt(engine.connection, "ses_1", "/w", "hi", "m", "default", undefined, "build", {
        timing: TIMING,
      }),
    ).rejects.toThrow(NO_ANSWER);
    expect(engine.calls.get("POST /session/ses_1/message")).toBe(3);
    expect(engine.prompts).toEqual([]);
  });
});

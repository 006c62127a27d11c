// An OpenAI-compatible gateway on loopback that answers every chat request with one short reply
// and records which tools each request offered the model.
import { startLoopbackServer, type LoopbackServer } from "./loopback-server";

export interface FakeModelGateway {
  baseUrl: string;
  /** Tool names of each chat request, in order. */
  offeredTools: string[][];
  close(): Promise<void>;
}

export async function startFakeModelGateway(): Promise<FakeModelGateway> {
  const offeredTools: string[][] = [];
  const server: LoopbackServer = await startLoopbackServer((request) => {
    let body: { stream?: boolean; tools?: { function?: { name?: string } }[] } = {};
    try {
      body = JSON.parse(request.body);
    } catch {
      return { status: 404, body: "{}" };
    }
    offeredTools.push((body.tools ?? []).map((tool) => tool.function?.name ?? ""));
    const message = { role: "assistant", content: "ok" };
    const usage = { prompt_tokens: 5, completion_tokens: 1, total_tokens: 6 };
    if (!body.stream) {
      return {
        body: JSON.stringify({
          id: "c1",
          object: "chat.completion",
          choices: [{ index: 0, message, finish_reason: "stop" }],
          usage,
        }),
      };
    }
    const chunk = (choice: unknown, extra: object = {}) =>
      "data: " +
      JSON.stringify({ id: "c1", object: "chat.completion.chunk", choices: [choice], ...extra }) +
      "\n\n";
    return {
      headers: { "Content-Type": "text/event-stream" },
      body:
        chunk({ index: 0, delta: message, finish_reason: null }) +
        chunk({ index: 0, delta: {}, finish_reason: "stop" }, { usage }) +
        "data: [DONE]\n\n",
    };
  });
  return { baseUrl: server.origin + "/v1", offeredTools, close: () => server.close() };
}

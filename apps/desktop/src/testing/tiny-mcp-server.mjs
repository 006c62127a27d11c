/* global process */
// A tiny MCP server over standard streams for tests: newline-delimited JSON-RPC with one tool,
// named by the first argument.
import { createInterface } from "node:readline";

const tool = process.argv[2] || "echo";
const send = (message) => process.stdout.write(JSON.stringify({ jsonrpc: "2.0", ...message }) + "\n");

const answers = {
  initialize: (params) => ({
    protocolVersion: params?.protocolVersion ?? "2025-06-18",
    capabilities: { tools: {} },
    serverInfo: { name: "tiny", version: "1.0.0" },
  }),
  "tools/list": () => ({
    tools: [
      {
        name: tool,
        description: "Repeats its text",
        inputSchema: { type: "object", properties: { text: { type: "string" } } },
      },
    ],
  }),
  "tools/call": (params) => ({ content: [{ type: "text", text: String(params?.arguments?.text ?? "") }] }),
  ping: () => ({}),
};

createInterface({ input: process.stdin }).on("line", (line) => {
  let request;
  try {
    request = JSON.parse(line);
  } catch {
    return;
  }
  if (request.id === undefined) return; // a notification
  const answer = answers[request.method];
  send(
    answer
      ? { id: request.id, result: answer(request.params) }
      : { id: request.id, error: { code: -32601, message: "Method not found" } },
  );
});

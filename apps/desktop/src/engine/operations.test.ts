import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { startLoopbackServer, type CannedReply, type LoopbackServer } from "../testing/loopback-server";
import type { EngineConnection } from "./connection";
import {
  abortSession,
  addMcpServer,
  connectMcpServer,
  createSession,
  getEngineConfig,
  getMcpStatus,
  getSession,
  getSessionContext,
  listMessages,
  listConfiguredProviders,
  listPermissions,
  listProviders,
  listSkills,
  readConfigFile,
  removeMcpServer,
  replyPermission,
  summarizeSession,
  writePlugins,
  type ConfigFile,
} from "./operations";

let server: LoopbackServer;
let connection: EngineConnection;
const DIR = "/tmp/工作 区&x";
const Q = "?directory=%2Ftmp%2F%E5%B7%A5%E4%BD%9C%20%E5%8C%BA%26x";

beforeAll(async () => {
  server = await startLoopbackServer();
  connection = { url: server.origin, password: "pw" };
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.setHandler(() => ({ body: '{"id":"ses_1"}' }));
});

/** Answers by "METHOD path" (query included); anything else is a 404. */
function routes(table: Record<string, CannedReply>) {
  server.setHandler((request) => table[request.method + " " + request.url] ?? { status: 404, body: "" });
}

function recordingConfigFile(): ConfigFile & { patches: unknown[] } {
  const patches: unknown[] = [];
  return {
    patches,
    merge: async (patch, remove) => {
      patches.push(remove ? { patch, remove } : patch);
      server.requests.push({
        method: "HOST",
        url: "opencode_merge_config",
        headers: {},
        body: JSON.stringify(patch),
      });
      return patch;
    },
  };
}

describe("engine operations send", () => {
  type Call = () => Promise<unknown>;
  it.each<[string, Call, string, string, unknown]>([
    ["createSession", () => createSession(connection, DIR), "POST", "/session" + Q, { title: "Corvane" }],
    ["listPermissions", () => listPermissions(connection, DIR), "GET", "/permission" + Q, undefined],
    [
      "replyPermission",
      () => replyPermission(connection, "per/1", DIR, "always"),
      "POST",
      "/permission/per%2F1/reply" + Q,
      { reply: "always" },
    ],
    ["getSession", () => getSession(connection, "ses 1", DIR), "GET", "/session/ses%201" + Q, undefined],
    [
      "listMessages",
      () => listMessages(connection, "ses_1", DIR),
      "GET",
      "/session/ses_1/message" + Q,
      undefined,
    ],
    [
      "getSessionContext",
      () => getSessionContext(connection, "ses_1"),
      "GET",
      "/api/session/ses_1/context",
      undefined,
    ],
    [
      "summarizeSession",
      () => summarizeSession(connection, "ses_1", DIR, "deepseek-v4-pro"),
      "POST",
      "/session/ses_1/summarize" + Q,
      { providerID: "vantorix", modelID: "deepseek-v4-pro" },
    ],
    [
      "abortSession",
      () => abortSession(connection, "ses_1", DIR),
      "POST",
      "/session/ses_1/abort" + Q,
      undefined,
    ],
    ["listSkills", () => listSkills(connection, DIR), "GET", "/skill" + Q, undefined],
    ["getMcpStatus", () => getMcpStatus(connection, DIR), "GET", "/mcp" + Q, undefined],
    ["getEngineConfig", () => getEngineConfig(connection, DIR), "GET", "/config" + Q, undefined],
    ["listProviders", () => listProviders(connection, DIR), "GET", "/provider" + Q, undefined],
    [
      "listConfiguredProviders",
      () => listConfiguredProviders(connection, DIR),
      "GET",
      "/config/providers" + Q,
      undefined,
    ],
  ])("%s", async (_name, call, method, path, body) => {
    await call();
    const request = server.requests[server.requests.length - 1];
    expect(request.method + " " + request.url).toBe(method + " " + path);
    expect(request.body === "" ? undefined : JSON.parse(request.body)).toEqual(body);
  });
});

describe("engine operations answer", () => {
  it("createSession returns the new id", async () => {
    await expect(createSession(connection, DIR)).resolves.toBe("ses_1");
  });

  it("listPermissions keeps the session's entries and reads a non-array as none", async () => {
    const list = [
      { id: "per_1", sessionID: "ses_1", permission: "bash" },
      { id: "per_2", sessionID: "ses_2", permission: "edit" },
    ];
    server.setHandler(() => ({ body: JSON.stringify(list) }));
    expect((await listPermissions(connection, DIR, "ses_1")).map((p) => p.id)).toEqual(["per_1"]);
    expect(await listPermissions(connection, DIR)).toHaveLength(2);
    server.setHandler(() => ({ body: '{"per_1":{}}' }));
    await expect(listPermissions(connection, DIR, "ses_1")).resolves.toEqual([]);
  });

  it("listSkills keeps name, description and location", async () => {
    server.setHandler(() => ({
      body: JSON.stringify([{ name: "s", description: "d", location: "<built-in>", content: "long" }, 5]),
    }));
    await expect(listSkills(connection, DIR)).resolves.toEqual([
      { name: "s", description: "d", location: "<built-in>" },
    ]);
  });

  it.each<[unknown, string]>([
    [
      {
        data: [
          { type: "system", text: " one " },
          { type: "user", text: "x" },
          { type: "system" },
          { type: "system", text: "two" },
        ],
      },
      "one \n\n\n\ntwo",
    ],
    [{ data: [{ type: "user", text: "x" }] }, ""],
    [{ data: "nope" }, ""],
  ])("getSessionContext of %j", async (answer, prompt) => {
    server.setHandler(() => ({ body: JSON.stringify(answer) }));
    await expect(getSessionContext(connection, "ses_1")).resolves.toBe(prompt);
  });

  it("listProviders takes all and connected", async () => {
    server.setHandler(() => ({
      body: JSON.stringify({ all: [{ id: "vantorix" }], connected: ["vantorix"], default: {} }),
    }));
    await expect(listProviders(connection, DIR)).resolves.toEqual({
      all: [{ id: "vantorix" }],
      connected: ["vantorix"],
    });
  });

  it("listConfiguredProviders takes the providers", async () => {
    server.setHandler(() => ({ body: JSON.stringify({ providers: [{ id: "vantorix" }], default: {} }) }));
    await expect(listConfiguredProviders(connection, DIR)).resolves.toEqual([{ id: "vantorix" }]);
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    ["getSession", () => getSession(connection, "s", DIR), null],
    ["getSessionContext", () => getSessionContext(connection, "s"), ""],
    ["getMcpStatus", () => getMcpStatus(connection, DIR), {}],
    ["getEngineConfig", () => getEngineConfig(connection, DIR), {}],
    ["listProviders", () => listProviders(connection, DIR), { all: [], connected: [] }],
    ["listConfiguredProviders", () => listConfiguredProviders(connection, DIR), []],
  ])("%s never fails", async (_name, call, empty) => {
    server.setHandler(() => ({ status: 500, body: '{"message":"down"}' }));
    await expect(call()).resolves.toEqual(empty);
  });

  it.each<[string, () => Promise<unknown>]>([
    ["createSession", () => createSession(connection, DIR)],
    ["listPermissions", () => listPermissions(connection, DIR)],
    ["listMessages", () => listMessages(connection, "s", DIR)],
    ["listSkills", () => listSkills(connection, DIR)],
    ["replyPermission", () => replyPermission(connection, "p", DIR, "once")],
  ])("%s fails with the engine's message", async (_name, call) => {
    server.setHandler(() => ({ status: 500, body: '{"message":"down"}' }));
    await expect(call()).rejects.toThrow("down");
  });
});

describe("extensions", () => {
  it("addMcpServer writes the file only after the engine accepted the server, replacing the entry", async () => {
    const file = recordingConfigFile();
    const config = { type: "remote", url: "https://mcp.example/sse" };
    routes({ ["POST /mcp" + Q]: { body: "{}" } });
    await addMcpServer(connection, DIR, "docs", config, file);
    expect(server.requests.map((r) => r.method + " " + r.url)).toEqual([
      "POST /mcp" + Q,
      "HOST opencode_merge_config",
    ]);
    expect(JSON.parse(server.requests[0].body)).toEqual({ name: "docs", config });
    expect(file.patches).toEqual([{ patch: { mcp: { docs: config } }, remove: [["mcp", "docs"]] }]);

    server.requests.length = 0;
    routes({ ["POST /mcp" + Q]: { status: 400, body: '{"error":{"message":"invalid config"}}' } });
    await expect(addMcpServer(connection, DIR, "docs", config, file)).rejects.toThrow("invalid config");
    expect(file.patches).toHaveLength(1);
  });

  it("removeMcpServer writes the file first and disconnects whatever the engine answers", async () => {
    const file = recordingConfigFile();
    const disconnect = "POST /mcp/a%2Fb/disconnect" + Q;
    for (const reply of [{ body: "true" }, { status: 404, body: '{"message":"not found"}' }]) {
      server.requests.length = 0;
      routes({ [disconnect]: reply });
      await removeMcpServer(connection, DIR, "a/b", file);
      expect(server.requests.map((r) => r.method + " " + r.url)).toEqual([
        "HOST opencode_merge_config",
        disconnect,
      ]);
    }
    server.requests.length = 0;
    await removeMcpServer(null, DIR, "a/b", file);
    expect(server.requests.map((r) => r.method + " " + r.url)).toEqual(["HOST opencode_merge_config"]);
    expect(file.patches).toEqual(Array(3).fill({ patch: {}, remove: [["mcp", "a/b"]] }));
  });

  it("connectMcpServer asks the engine and carries its refusal", async () => {
    routes({ ["POST /mcp/docs/connect" + Q]: { body: "true" } });
    await connectMcpServer(connection, DIR, "docs");
    routes({ ["POST /mcp/docs/connect" + Q]: { status: 404, body: '{"message":"no such server"}' } });
    await expect(connectMcpServer(connection, DIR, "docs")).rejects.toThrow("no such server");
  });

  it("plugins are read from and written to the app's own file only", async () => {
    const file = recordingConfigFile();
    await readConfigFile(file);
    await writePlugins(["a", ["b", { x: 1 }]], file);
    expect(file.patches).toEqual([{}, { plugin: ["a", ["b", { x: 1 }]] }]);
    expect(server.requests.filter((r) => r.method !== "HOST")).toEqual([]);
  });
});

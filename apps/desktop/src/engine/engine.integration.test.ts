// The engine client against the real engine, configured as the host configures it, with the real
// local Vantorix service as its gateway.
import { rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { GatewayClient } from "../gateway/client";
import { countTools, type ToolItem } from "./message-reader";
import { engineBinary, missingBinaries, serviceBinary } from "../testing/binaries";
import { startEngine, type EngineProcess } from "../testing/engine-process";
import { startLocalService, type LocalService } from "../testing/local-service";
import {
  createSession,
  getEngineConfig,
  getMcpStatus,
  getSession,
  getSessionContext,
  listMessages,
  listProviders,
  listSkills,
  openEventStream,
  replyPermission,
  revertSession,
  sendPrompt,
  unrevertSession,
  type PermissionRequest,
} from "./index";

const missing = missingBinaries(engineBinary, serviceBinary);

async function until(condition: () => boolean, timeoutMs = 5_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!condition() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
}
const MODEL = "deepseek-v4-pro";

describe.skipIf(missing)("engine client against the real engine" + (missing ? " — " + missing : ""), () => {
  let service: LocalService;
  let engine: EngineProcess;
  let plugin: string;

  beforeAll(async () => {
    service = await startLocalService();
    const gateway = new GatewayClient({ baseUrl: service.origin, fetchImpl: fetch });
    await gateway.sendCode("engine@corvane.test");
    const session = await gateway.loginCode(
      "engine@corvane.test",
      await service.codeFor("engine@corvane.test"),
    );
    gateway.setToken(session!.session!);
    const token = await gateway.gatewayToken();

    plugin =
      "file://" + path.join(process.env.TMPDIR ?? "/tmp", "corvane-test-plugin-" + process.pid + ".js");
    writeFileSync(new URL(plugin), "export const CorvaneTestPlugin = async () => ({});\n");
    engine = await startEngine({
      gatewayKey: token!.token!,
      baseUrl: token!.base_url!,
      model: MODEL,
      models: [MODEL, "qwen3-coder"],
      extra: { plugin: [plugin] },
    });
  }, 180_000);

  afterAll(async () => {
    await engine?.stop();
    await service?.stop();
    if (plugin) rmSync(new URL(plugin), { force: true });
  });

  it("streams a reply and returns the turn's digest", async () => {
    const { connection, workspace } = engine;
    const sessionId = await createSession(connection, workspace);
    expect(sessionId).toMatch(/^ses/);

    const texts: string[] = [];
    const errors: string[] = [];
    const stream = openEventStream(connection, workspace, sessionId, {
      onText: (text) => texts.push(text),
      onError: (message) => errors.push(message),
    });
    await stream.opened;
    // "slow:" makes the local model pause before each piece, so the reply streams while the turn runs.
    const result = await sendPrompt(connection, sessionId, workspace, "slow: 50\n你好，Corvane", MODEL);
    // The prompt's answer may overtake the last events of the stream.
    await until(() => texts[texts.length - 1] === result.text);
    stream.close();

    expect(result.error).toBeUndefined();
    expect(result.text).toContain("你好，Corvane");
    expect(result.tokens).toBeGreaterThan(0);
    // On a busy machine several pieces arrive in one read; still, the reply arrives in pieces.
    expect(texts.length).toBeGreaterThan(3);
    expect(texts[texts.length - 1]).toBe(result.text);
    // Every report is the whole text so far, growing.
    expect(texts.every((text, i) => i === 0 || text.startsWith(texts[i - 1]))).toBe(true);
    expect(errors).toEqual([]);

    const session = await getSession(connection, sessionId, workspace);
    expect(session?.id).toBe(sessionId);
    const messages = await listMessages(connection, sessionId, workspace);
    expect(messages.map((m) => m.info?.role)).toEqual(["user", "assistant"]);
    expect(typeof (await getSessionContext(connection, sessionId))).toBe("string");
  }, 60_000);

  it("takes a session back to before a turn and brings it back; the next prompt drops what was taken back", async () => {
    const { connection, workspace } = engine;
    const sessionId = await createSession(connection, workspace);
    await sendPrompt(connection, sessionId, workspace, "first", MODEL);
    await sendPrompt(connection, sessionId, workspace, "second", MODEL);
    const roles = async () => (await listMessages(connection, sessionId, workspace)).map((m) => m.info?.role);
    const second = (await listMessages(connection, sessionId, workspace))[2].info?.id ?? "";

    await revertSession(connection, sessionId, workspace, second);
    expect((await getSession(connection, sessionId, workspace))?.revert?.messageID).toBe(second);
    // Hidden, not yet gone: the messages are still listed, so a restart can still show them.
    expect(await roles()).toEqual(["user", "assistant", "user", "assistant"]);
    await unrevertSession(connection, sessionId, workspace);
    expect((await getSession(connection, sessionId, workspace))?.revert).toBeFalsy();

    await revertSession(connection, sessionId, workspace, second);
    await sendPrompt(connection, sessionId, workspace, "third", MODEL);
    const texts = (await listMessages(connection, sessionId, workspace))
      .filter((m) => m.info?.role === "user")
      .map((m) => m.parts?.find((p) => p.type === "text")?.text);
    expect(texts).toEqual(["first", "third"]);
  }, 60_000);

  it("asks permission for a bash command and finishes after the reply", async () => {
    const { connection, workspace } = engine;
    const sessionId = await createSession(connection, workspace);
    const tools: string[] = [];
    const stream = openEventStream(connection, workspace, sessionId, {
      onTool: (part) => tools.push(part.tool + ":" + part.status),
    });
    await stream.opened;

    const lists: PermissionRequest[][] = [];
    const answered = new Set<string>();
    const result = await sendPrompt(
      connection,
      sessionId,
      workspace,
      "run: echo corvane-ok",
      MODEL,
      "high",
      (list) => {
        lists.push(list);
        for (const request of list) {
          if (answered.has(request.id)) continue;
          answered.add(request.id);
          void replyPermission(connection, request.id, workspace, "once");
        }
      },
    );
    stream.close();

    const asked = lists.flat();
    expect(asked.length).toBeGreaterThan(0);
    expect(asked[0]).toMatchObject({ sessionID: sessionId, permission: "bash" });
    expect(lists[lists.length - 1]).toEqual([]);
    expect(result.error).toBeUndefined();
    expect(result.text).toContain("corvane-ok");
    expect(tools).toContain("bash:completed");
  }, 90_000);

  it("asks permission for a fetch and ends the turn after a reject", async () => {
    const { connection, workspace } = engine;
    const sessionId = await createSession(connection, workspace);
    // A loopback port nobody listens on: the fetch, were it made, could only fail.
    const closed = net.createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as net.AddressInfo).port;
    await new Promise<void>((resolve) => closed.close(() => resolve()));
    const url = "http://127.0.0.1:" + port + "/page";

    const asked: PermissionRequest[] = [];
    const result = await sendPrompt(
      connection,
      sessionId,
      workspace,
      "fetch: " + url,
      MODEL,
      "default",
      (list) => {
        for (const request of list) {
          if (asked.some((seen) => seen.id === request.id)) continue;
          asked.push(request);
          void replyPermission(connection, request.id, workspace, "reject");
        }
      },
    );

    expect(asked.length).toBeGreaterThan(0);
    expect(asked[0]).toMatchObject({ sessionID: sessionId, permission: "webfetch" });
    expect(JSON.stringify(asked[0])).toContain(url);
    expect(result.error).toBeUndefined();
  }, 90_000);

  it("runs any tool the built-in model calls by name, and says which call it cannot make", async () => {
    const { connection, workspace } = engine;
    const sessionId = await createSession(connection, workspace);
    const parts: ToolItem[] = [];
    const stream = openEventStream(connection, workspace, sessionId, { onTool: (part) => parts.push(part) });
    await stream.opened;
    const result = await sendPrompt(
      connection,
      sessionId,
      workspace,
      'call: grep {"pattern":"TODO"}\ncall: nosuch {}\ncall: read {filePath}',
      MODEL,
    );
    stream.close();
    expect(parts.map((p) => p.tool)).toEqual(parts.map(() => "grep"));
    expect(parts[parts.length - 1]).toMatchObject({ input: { pattern: "TODO" } });
    expect(["completed", "error"]).toContain(parts[parts.length - 1].status);
    expect(countTools(parts)).toBe(1);
    // The problems are told in the step that made the call; the answer is the step after it.
    const said = (await listMessages(connection, sessionId, workspace))
      .flatMap((m) => m.parts ?? [])
      .map((p) => (p.type === "text" ? String(p.text) : ""))
      .join("\n");
    expect(said).toContain("没有提供 nosuch 工具");
    expect(said).toContain("read 的参数不是有效的 JSON");
    expect(result.text).toContain("工具 grep");
  }, 60_000);

  it("answers the extension reads", async () => {
    const { connection, workspace } = engine;
    const skills = await listSkills(connection, workspace);
    expect(skills.length).toBeGreaterThan(0);
    expect(Object.keys(skills[0]).sort()).toEqual(["description", "location", "name"]);
    expect(await getMcpStatus(connection, workspace)).toEqual({});
    const config = await getEngineConfig(connection, workspace);
    expect(config.model).toBe("vantorix/" + MODEL);
    const providers = await listProviders(connection, workspace);
    expect(providers.connected).toContain("vantorix");
    const vantorix = providers.all.find((p) => p.id === "vantorix");
    expect(Object.keys(vantorix?.models ?? {}).sort()).toEqual([MODEL, "qwen3-coder"]);
  }, 60_000);
});

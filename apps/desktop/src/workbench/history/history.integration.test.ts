// Conversation history against the real engine: sessions made with turns are listed newest
// first, their stored messages rebuild the thread, and rename and delete reach the engine.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import {
  createSession,
  deleteSession,
  getSession,
  listMessages,
  listSessions,
  renameSession,
  replyPermission,
  sendPrompt,
} from "../../engine";
import { GatewayClient } from "../../gateway/client";
import { engineBinary, missingBinaries, serviceBinary } from "../../testing/binaries";
import { startEngine, type EngineProcess } from "../../testing/engine-process";
import { startLocalService, type LocalService } from "../../testing/local-service";
import { threadFromEngine } from "./rebuild";

const missing = missingBinaries(engineBinary, serviceBinary);
const MODEL = "deepseek-v4-pro";

describe.skipIf(missing)("history against the real engine" + (missing ? " — " + missing : ""), () => {
  let service: LocalService;
  let engine: EngineProcess;

  beforeAll(async () => {
    service = await startLocalService();
    const gateway = new GatewayClient({ baseUrl: service.origin, fetchImpl: fetch });
    await gateway.sendCode("history@corvane.test");
    const session = await gateway.loginCode(
      "history@corvane.test",
      await service.codeFor("history@corvane.test"),
    );
    gateway.setToken(session!.session!);
    const token = await gateway.gatewayToken();
    engine = await startEngine({
      gatewayKey: token!.token!,
      baseUrl: token!.base_url!,
      model: MODEL,
      models: [MODEL],
    });
  }, 180_000);

  afterAll(async () => {
    await engine?.stop();
    await service?.stop();
  });

  it("lists, rebuilds, renames and deletes sessions made with turns", async () => {
    const { connection, workspace } = engine;
    const first = await createSession(connection, workspace);
    await sendPrompt(connection, first, workspace, "第一段对话 alpha", MODEL);
    const second = await createSession(connection, workspace);
    const answered = new Set<string>();
    const commandRun = await sendPrompt(
      connection,
      second,
      workspace,
      "run: echo history-ok",
      MODEL,
      "default",
      (list) => {
        for (const request of list) {
          if (answered.has(request.id)) continue;
          answered.add(request.id);
          void replyPermission(connection, request.id, workspace, "once");
        }
      },
    );
    expect(commandRun.error).toBeUndefined();

    const listed = await listSessions(connection, workspace);
    expect(listed.map((s) => s.id).slice(0, 2)).toEqual([second, first]);

    const alpha = threadFromEngine(await listMessages(connection, first, workspace));
    expect(alpha.map((m) => m.role)).toEqual(["user", "assistant"]);
    expect(alpha[0].text).toBe("第一段对话 alpha");
    expect(alpha[1].text).toContain("第一段对话 alpha");
    expect(alpha[1].tokens).toBeGreaterThan(0);
    expect(alpha[1].error).toBeUndefined();

    const withTool = threadFromEngine(await listMessages(connection, second, workspace));
    expect(withTool.map((m) => m.role)).toEqual(["user", "assistant"]);
    expect(withTool[1].tools).toBe(1);
    expect(withTool[1].text).toContain("history-ok");

    await renameSession(connection, first, workspace, "改过的名字");
    expect((await listSessions(connection, workspace)).find((s) => s.id === first)?.title).toBe("改过的名字");

    await deleteSession(connection, first, workspace);
    expect((await listSessions(connection, workspace)).map((s) => s.id)).not.toContain(first);
    expect(await getSession(connection, first, workspace)).toBeNull();
    await expect(listMessages(connection, first, workspace)).rejects.toThrow();
  }, 120_000);
});

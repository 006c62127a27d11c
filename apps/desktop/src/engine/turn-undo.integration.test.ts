// Undoing and redoing a turn against the real engine and the real host: the host's snapshots
// put the files back, the engine's revert takes the turn's messages away and unrevert brings them
// back. In a repository and in a plain folder, which stays one.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { readSnapshotTree, readTurnChanges } from "../host/replies";
import { engineBinary, missingBinaries, serviceBinary } from "../testing/binaries";
import { startEngine, type EngineProcess } from "../testing/engine-process";
import { invokeBinary, invokeHost } from "../testing/host-invoke";
import { startLocalService, type LocalService } from "../testing/local-service";
import { GatewayClient } from "../gateway/client";
import {
  createSession,
  getSession,
  listMessages,
  replyPermission,
  revertSession,
  sendPrompt,
  unrevertSession,
} from "./index";

const missing = missingBinaries(engineBinary, serviceBinary, invokeBinary);
const MODEL = "deepseek-v4-pro";
const BEFORE = { "edited.txt": "one\r\ntwo\n" };

describe.skipIf(missing)("a turn undone and redone" + (missing ? " — " + missing : ""), () => {
  let service: LocalService;
  let engine: EngineProcess;

  beforeAll(async () => {
    service = await startLocalService();
    const gateway = new GatewayClient({ baseUrl: service.origin, fetchImpl: fetch });
    await gateway.sendCode("undo@corvane.test");
    const session = await gateway.loginCode("undo@corvane.test", await service.codeFor("undo@corvane.test"));
    gateway.setToken(session!.session!);
    const token = await gateway.gatewayToken();
    // Files go back through the host's snapshots alone; the engine's revert only hides messages.
    engine = await startEngine({
      gatewayKey: token!.token!,
      baseUrl: token!.base_url!,
      model: MODEL,
      models: [MODEL],
      extra: { snapshot: false },
    });
  }, 180_000);

  afterAll(async () => {
    await engine?.stop();
    await service?.stop();
  });

  it.each([
    { name: "in a repository", git: true },
    { name: "in a plain folder", git: false },
  ])(
    "$name: undo puts the three files back byte for byte, redo puts the turn's back",
    async ({ name, git }) => {
      const { connection } = engine;
      const dir = path.join(engine.workspace, git ? "repo" : "plain");
      mkdirSync(dir, { recursive: true });
      writeFileSync(path.join(dir, "edited.txt"), BEFORE["edited.txt"]);
      if (git)
        execFileSync(
          "sh",
          ["-c", "git init -q && git add -A && git -c user.name=t -c user.email=t@e commit -qm i"],
          { cwd: dir },
        );
      const host = (command: string, args: Record<string, unknown>) =>
        invokeHost(engine.hostEnv, command, { path: dir, ...args });
      const read = (file: string) =>
        existsSync(path.join(dir, file)) ? readFileSync(path.join(dir, file), "latin1") : null;

      const before = readSnapshotTree(await host("turn_snapshot", {}));
      const sessionId = await createSession(connection, dir);
      const answered = new Set<string>();
      const result = await sendPrompt(
        connection,
        sessionId,
        dir,
        `run: printf 'three\\r\\n' >> edited.txt && printf 'b\\n' > b.txt\nwrite: ${path.join(dir, "a.txt")}\nalpha`,
        MODEL,
        "default",
        (list) => {
          for (const request of list.filter((r) => !answered.has(r.id))) {
            answered.add(request.id);
            void replyPermission(connection, request.id, dir, "once");
          }
        },
      );
      expect(result.error, name).toBeUndefined();
      const turned = { "edited.txt": read("edited.txt"), "a.txt": read("a.txt"), "b.txt": read("b.txt") };
      expect(turned).toEqual({ "edited.txt": "one\r\ntwo\nthree\r\n", "a.txt": "alpha", "b.txt": "b\n" });

      const after = readSnapshotTree(await host("turn_snapshot", {}));
      const key = (await listMessages(connection, sessionId, dir))[0].info?.id ?? "";
      await host("turn_record", { key, before, after });
      const changes = readTurnChanges(await host("turn_changes", { key, direction: "undo" }));
      expect(changes.files.map((f) => [f.path, f.status, f.added, f.removed, f.changed_since])).toEqual([
        ["a.txt", "added", 1, 0, false],
        ["b.txt", "added", 1, 0, false],
        ["edited.txt", "modified", 1, 0, false],
      ]);

      await host("turn_apply", { key, direction: "undo", keep: [] });
      await revertSession(connection, sessionId, dir, key);
      expect({ "edited.txt": read("edited.txt"), "a.txt": read("a.txt"), "b.txt": read("b.txt") }).toEqual({
        ...BEFORE,
        "a.txt": null,
        "b.txt": null,
      });
      expect((await getSession(connection, sessionId, dir))?.revert?.messageID).toBe(key);

      await host("turn_apply", { key, direction: "redo", keep: [] });
      await unrevertSession(connection, sessionId, dir);
      expect({ "edited.txt": read("edited.txt"), "a.txt": read("a.txt"), "b.txt": read("b.txt") }).toEqual(
        turned,
      );
      expect((await getSession(connection, sessionId, dir))?.revert).toBeFalsy();
      expect(existsSync(path.join(dir, ".git"))).toBe(git);
    },
    120_000,
  );
});

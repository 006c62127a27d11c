// The panel's steps against the real engine and the real host commands (corvane-invoke), over
// the same private folders: MCP servers, plugins and skills added, seen and removed.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as engineClient from "../../engine";
import { SKILL_EXISTS } from "../../host/commands";
import { readText } from "../../host/replies";
import { engineBinary, missingBinaries } from "../../testing/binaries";
import { startEngine, type EngineProcess } from "../../testing/engine-process";
import { startFakeModelGateway, type FakeModelGateway } from "../../testing/fake-model-gateway";
import { invokeBinary, invokeHost } from "../../testing/host-invoke";
import { createDerived } from "../derived";
import { readInitialSettings } from "../settings/settings";
import { createWorkbenchState, type WorkbenchState } from "../state";
import { fakeWorld } from "../testing/fakes";
import type { ExtensionPorts } from "./ports";
import { createExtensionSteps, type ExtensionSteps } from "./steps";

const missing = missingBinaries(engineBinary, invokeBinary);
const tinyServer = path.resolve(import.meta.dirname, "../../testing/tiny-mcp-server.mjs");
const MODEL = "m1";

describe.skipIf(missing)(
  "extensions against the real engine and host" + (missing ? " — " + missing : ""),
  () => {
    let gateway: FakeModelGateway;
    let engine: EngineProcess;
    let scratch: string;
    let otherPlugin: string;
    let s: WorkbenchState;
    let steps: ExtensionSteps;
    let configFile: engineClient.ConfigFile;

    const readFile = async () => (await configFile.merge({})) as Record<string, unknown>;
    const restart = async () => {
      await engine.restart();
      s.engine.connection.value = engine.connection;
      await steps.reload();
    };

    beforeAll(async () => {
      scratch = mkdtempSync(path.join(os.tmpdir(), "corvane-ext-"));
      otherPlugin = "file://" + path.join(scratch, "other-plugin.js");
      writeFileSync(new URL(otherPlugin), "export const Other = async () => ({});\n");
      gateway = await startFakeModelGateway();
      engine = await startEngine({
        gatewayKey: "vx-test",
        baseUrl: gateway.baseUrl,
        model: MODEL,
        models: [MODEL],
        // A plugin with options, written by an earlier version of the app.
        extra: { plugin: [[otherPlugin, { level: 2 }]] },
      });
      const env = engine.hostEnv;
      configFile = {
        merge: (patch, remove) =>
          invokeHost(env, "opencode_merge_config", remove?.length ? { patch, remove } : { patch }),
      };
      const ports: ExtensionPorts = {
        whenServing: async () => undefined,
        getMcpStatus: engineClient.getMcpStatus,
        listSkills: engineClient.listSkills,
        getEngineConfig: engineClient.getEngineConfig,
        addMcpServer: (c, d, name, config) => engineClient.addMcpServer(c, d, name, config, configFile),
        removeMcpServer: (c, d, name) => engineClient.removeMcpServer(c, d, name, configFile),
        connectMcpServer: engineClient.connectMcpServer,
        readConfigFile: () => engineClient.readConfigFile(configFile),
        writePlugins: (plugins) => engineClient.writePlugins(plugins, configFile),
        installSkill: async (name, content, replace) =>
          readText(await invokeHost(env, "install_skill", { name, content, replace })),
      };
      const world = fakeWorld();
      s = createWorkbenchState(readInitialSettings(world.deps.settings, world.deps.serviceOrigin));
      steps = createExtensionSteps({ state: s, derived: createDerived(s), deps: world.deps }, ports);
      s.engine.connection.value = engine.connection;
      s.workspace.workspace.value = engine.workspace;
    }, 180_000);

    afterAll(async () => {
      await engine?.stop();
      await gateway?.close();
      if (scratch) rmSync(scratch, { recursive: true, force: true });
    });

    it("a local MCP server connects and offers its tool; adding it again replaces it; removing forgets it", async () => {
      const { connection, workspace } = engine;
      const first = {
        type: "local",
        command: ["node", tinyServer, "shout"],
        environment: { LOUD: "1" },
        enabled: true,
      };
      await engineClient.addMcpServer(connection, workspace, "tiny", first, configFile);
      await steps.reload();
      expect(s.panels.extensions.value.mcp).toContainEqual(
        expect.objectContaining({ name: "tiny", status: "connected", own: true, retry: false }),
      );

      const session = await engineClient.createSession(connection, workspace);
      const reply = await engineClient.sendPrompt(connection, session, workspace, "你好", MODEL);
      expect(reply.error).toBeUndefined();
      expect(gateway.offeredTools.flat().filter((name) => name.includes("shout"))).not.toEqual([]);

      const second = { type: "local", command: ["node", tinyServer, "whisper"] };
      await engineClient.addMcpServer(connection, workspace, "tiny", second, configFile);
      expect((await readFile()).mcp).toEqual({ tiny: second });

      await steps.removeMcp("tiny");
      expect((await readFile()).mcp).toEqual({});
      expect(s.panels.extensions.value.mcp.filter((row) => row.own)).toEqual([]);
    }, 120_000);

    it("a mistyped remote server shows the engine's error, can be retried and removed", async () => {
      await steps.addMcp("broken", "http://127.0.0.1:9/mcp");
      const row = s.panels.extensions.value.mcp.find((r) => r.name === "broken");
      expect(row).toMatchObject({ status: "failed", own: true, retry: true });
      expect(row?.error).not.toBe("");
      expect((await readFile()).mcp).toEqual({ broken: { type: "remote", url: "http://127.0.0.1:9/mcp" } });

      await steps.retryMcp("broken").catch(() => undefined);
      expect(s.panels.extensions.value.mcp.find((r) => r.name === "broken")?.status).toBe("failed");

      await steps.removeMcp("broken");
      expect((await readFile()).mcp).toEqual({});
    }, 120_000);

    it("a plugin from a local file and an installed skill take effect after a restart", async () => {
      const pluginFile = path.join(scratch, "corvane-plugin.js");
      writeFileSync(pluginFile, "export const CorvanePlugin = async () => ({});\n");
      await steps.addPlugin(pluginFile);
      // The earlier entry keeps its options; nothing of the engine's merged view is copied in.
      expect((await readFile()).plugin).toEqual([[otherPlugin, { level: 2 }], pluginFile]);

      const text = "# 说明\n检查代码: 风格与 #错误\n";
      const skillPath = await steps.installSkill("code-review", text);
      expect(skillPath).toBe(path.join(engine.hostEnv.HOME, ".agents/skills/code-review/SKILL.md"));
      expect(readFileSync(skillPath, "utf8")).toContain('description: "检查代码: 风格与 #错误"');
      await expect(steps.installSkill("code-review", "other")).rejects.toMatchObject({
        code: SKILL_EXISTS,
        message: "已有同名技能：" + skillPath,
        detail: skillPath,
      });
      await steps.installSkill("code-review", text, true);
      // A name in any script is kept, in the folder's name and in the list.
      const weekly = await steps.installSkill("整理周报", "每周五整理本周进展\n");
      expect(weekly).toBe(path.join(engine.hostEnv.HOME, ".agents/skills/整理周报/SKILL.md"));
      await expect(steps.installSkill("整理周报", "other")).rejects.toMatchObject({
        code: SKILL_EXISTS,
        message: "已有同名技能：" + weekly,
        detail: weekly,
      });

      await restart();
      const lists = s.panels.extensions.value;
      expect(lists.plugins).toContainEqual({
        name: "corvane-plugin.js",
        source: "file://" + pluginFile,
        ownRef: pluginFile,
      });
      expect(lists.skills).toContainEqual({
        name: "code-review",
        description: "检查代码: 风格与 #错误",
        source: "~/.agents/skills",
        builtin: false,
      });
      expect(lists.skills).toContainEqual({
        name: "整理周报",
        description: "每周五整理本周进展",
        source: "~/.agents/skills",
        builtin: false,
      });
      expect(s.panels.extensionsError.value).toBe("");

      await steps.removePlugin(pluginFile);
      expect((await readFile()).plugin).toEqual([[otherPlugin, { level: 2 }]]);
    }, 240_000);
  },
);

// The real engine as the host starts it: a configuration file naming the Vantorix provider and the
// private file holding the gateway key, the host's environment, and private home and XDG folders
// so that nothing of the user's is touched.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

import type { EngineConnection } from "../engine/connection";
import { engineBinary } from "./binaries";

export interface EngineProcess {
  connection: EngineConnection;
  /** A workspace folder for the sessions of the test. */
  workspace: string;
  configFile: string;
  /** The environment the host would see: the same home and data folders as the engine. */
  hostEnv: Record<string, string>;
  /** Ends the engine and starts it again over the same folders and configuration file; the
   * connection changes. */
  restart(): Promise<void>;
  stop(): Promise<void>;
}

export interface EngineSetup {
  gatewayKey: string;
  /** OpenAI-compatible base, e.g. the local service's origin + "/v1". */
  baseUrl: string;
  model: string;
  models: string[];
  /** Further top-level members, as the front end merges them in ("plugin", "mcp"). */
  extra?: Record<string, unknown>;
}

/** JSON with keys in ascending order and two-space indentation, as the host writes its files. */
function sortedJson(value: unknown): string {
  const sort = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(sort);
    if (v !== null && typeof v === "object") {
      return Object.fromEntries(
        Object.keys(v)
          .sort()
          .map((key) => [key, sort((v as Record<string, unknown>)[key])]),
      );
    }
    return v;
  };
  return JSON.stringify(sort(value), null, 2);
}

export function engineConfig(setup: EngineSetup, keyFile: string): Record<string, unknown> {
  const variants = { high: { reasoningEffort: "high" }, low: { reasoningEffort: "low" } };
  const models: Record<string, unknown> = {};
  for (const id of [...setup.models, setup.model]) {
    if (id.trim()) models[id] = { name: id, variants };
  }
  return {
    ...setup.extra,
    $schema: "https://opencode.ai/config.json",
    model: "vantorix/" + setup.model,
    permission: { bash: "ask", edit: "ask", external_directory: "ask", webfetch: "ask" },
    provider: {
      vantorix: {
        models,
        name: "Vantorix",
        npm: "@ai-sdk/openai-compatible",
        // The key stays out of this file and out of the environment the agent's commands inherit.
        options: { apiKey: "{file:" + keyFile + "}", baseURL: setup.baseUrl },
      },
    },
  };
}

async function freePort(): Promise<number> {
  const server = net.createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = (server.address() as net.AddressInfo).port;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return port;
}

// The engine takes connections a moment before it serves them and never answers a request sent
// then: each try gives up soon, with a longer wait each time for a busy machine.
async function waitUntilServing(connection: EngineConnection, output: () => string, timeoutMs: number) {
  const authorization = "Basic " + Buffer.from("opencode:" + connection.password).toString("base64");
  const deadline = Date.now() + timeoutMs;
  for (let wait = 250; Date.now() < deadline; wait = Math.min(wait * 2, 5_000)) {
    try {
      const response = await fetch(connection.url + "/global/health", {
        headers: { Authorization: authorization },
        signal: AbortSignal.timeout(wait),
      });
      await response.text();
      if (response.ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error("engine did not start serving; output: " + output());
}

export async function startEngine(setup: EngineSetup): Promise<EngineProcess> {
  const root = mkdtempSync(path.join(os.tmpdir(), "corvane-engine-"));
  const home = path.join(root, "home");
  const dataHome = path.join(root, "data");
  const engineFolder = path.join(dataHome, "com.vantorix.corvane", "opencode");
  const workspace = path.join(root, "workspace");
  for (const folder of [home, engineFolder, workspace]) mkdirSync(folder, { recursive: true });
  const keyFolder = path.join(root, "run");
  mkdirSync(keyFolder, { mode: 0o700 });
  const keyFile = path.join(keyFolder, "gateway-key");
  writeFileSync(keyFile, setup.gatewayKey, { mode: 0o600 });
  const configFile = path.join(engineFolder, "opencode.json");
  writeFileSync(configFile, sortedJson(engineConfig(setup, keyFile)));

  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_STATE_HOME: path.join(root, "state"),
    XDG_CACHE_HOME: path.join(root, "cache"),
    XDG_CONFIG_HOME: path.join(home, ".config"),
    OPENCODE_CONFIG: configFile,
    OPENCODE_DB: path.join(engineFolder, "opencode.db"),
    OPENCODE_DISABLE_AUTOUPDATE: "1",
  };

  const launch = async () => {
    const port = await freePort();
    const password = randomBytes(24).toString("hex");
    const child = spawn(
      engineBinary,
      ["serve", "--hostname", "127.0.0.1", "--port", String(port), "--log-level", "WARN"],
      { cwd: root, stdio: ["ignore", "pipe", "pipe"], env: { ...env, OPENCODE_SERVER_PASSWORD: password } },
    );
    let output = "";
    child.stdout?.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.stderr?.on("data", (chunk: Buffer) => (output += chunk.toString()));
    const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
    const end = async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      await exited;
    };
    const connection = { url: "http://127.0.0.1:" + port, password };
    try {
      await waitUntilServing(connection, () => output, 150_000);
    } catch (failure) {
      await end();
      throw failure;
    }
    return { connection, end };
  };

  let running: Awaited<ReturnType<typeof launch>>;
  try {
    running = await launch();
  } catch (failure) {
    rmSync(root, { recursive: true, force: true });
    throw failure;
  }
  const engine: EngineProcess = {
    connection: running.connection,
    workspace,
    configFile,
    hostEnv: { HOME: home, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: path.join(home, ".config") },
    async restart() {
      await running.end();
      running = await launch();
      engine.connection = running.connection;
    },
    async stop() {
      await running.end();
      rmSync(root, { recursive: true, force: true });
    },
  };
  return engine;
}

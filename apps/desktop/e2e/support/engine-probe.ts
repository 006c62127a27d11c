// The engine child of a running app, seen from outside: its process, address and password (read
// from its command line and environment, as the same user may), and its sessions.
import { readFileSync } from "node:fs";
import { basename } from "node:path";

import { childrenOf } from "./harness";

export interface EngineProcess {
  pid: number;
  url: string;
  password: string;
}

/** The app's engine child, or null when it has none running. */
export function engineOf(appPid: number): EngineProcess | null {
  for (const child of childrenOf(appPid)) {
    if (!basename(child.exe).startsWith("opencode")) continue;
    try {
      const args = readFileSync(`/proc/${child.pid}/cmdline`, "utf8").split("\0");
      const env = readFileSync(`/proc/${child.pid}/environ`, "utf8").split("\0");
      const port = args[args.indexOf("--port") + 1];
      const password = env.find((e) => e.startsWith("OPENCODE_SERVER_PASSWORD="))?.split("=")[1];
      if (port && password) return { pid: child.pid, url: "http://127.0.0.1:" + port, password };
    } catch {
      // It ended while we looked.
    }
  }
  return null;
}

async function engineGet<T>(engine: EngineProcess, path: string, directory: string): Promise<T> {
  const response = await fetch(engine.url + path + "?directory=" + encodeURIComponent(directory), {
    headers: { Authorization: "Basic " + Buffer.from("opencode:" + engine.password).toString("base64") },
  });
  if (!response.ok) throw new Error(`engine ${path}: HTTP ${response.status}`);
  return (await response.json()) as T;
}

/** Ids of the sessions the engine keeps for `directory`. */
export async function engineSessionIds(engine: EngineProcess, directory: string): Promise<string[]> {
  const sessions = await engineGet<{ id: string }[]>(engine, "/session", directory);
  return sessions.map((s) => s.id).sort();
}

/** The roles of a session's messages, oldest first. */
export async function engineMessageRoles(
  engine: EngineProcess,
  session: string,
  directory: string,
): Promise<string[]> {
  const messages = await engineGet<{ info: { role: string } }[]>(
    engine,
    `/session/${session}/message`,
    directory,
  );
  return messages.map((m) => m.info.role);
}

export interface EnginePartSeen {
  role: string;
  type: string;
  text?: string;
  filename?: string;
  mime?: string;
  url?: string;
}

/** Every part of a session's messages, oldest first, with the role of its message. */
export async function engineMessageParts(
  engine: EngineProcess,
  session: string,
  directory: string,
): Promise<EnginePartSeen[]> {
  const messages = await engineGet<{ info: { role: string }; parts: Omit<EnginePartSeen, "role">[] }[]>(
    engine,
    `/session/${session}/message`,
    directory,
  );
  return messages.flatMap((m) => m.parts.map((p) => ({ ...p, role: m.info.role })));
}

/** The sessions the engine keeps for `directory`, with their titles. */
export function engineSessionsOf(
  engine: EngineProcess,
  directory: string,
): Promise<{ id: string; title: string }[]> {
  return engineGet<{ id: string; title: string }[]>(engine, "/session", directory);
}

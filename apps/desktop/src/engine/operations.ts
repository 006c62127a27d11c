// The engine operations the workbench and the extensions panel use. Reads marked "never fails"
// hide every failure behind an empty answer so that panels still open without an engine.
import { mergeEngineConfig } from "../host/commands";
import { looseRecord } from "../host/json-reply";
import { directoryQuery, segment, type EngineConnection } from "./connection";
import { type AnswerTiming, untilAnswered } from "./answered";
import { whenServing } from "./readiness";
import { engineRequest } from "./request";
import type {
  EngineConfig,
  EngineMessage,
  EngineProvider,
  EngineSession,
  McpStatus,
  PermissionReply,
  PermissionRequest,
  ProviderListing,
  SkillEntry,
} from "./types";

/** The app's own configuration file, where changes are made to last beyond the running engine. */
export interface ConfigFile {
  /** Removes the members at the key paths, merges the patch, in one write; answers the whole file.
   * An empty patch with nothing to remove reads the file. */
  merge(patch: unknown, remove?: string[][]): Promise<unknown>;
}

export const hostConfigFile: ConfigFile = { merge: mergeEngineConfig };

/** A session in the workspace; a try the engine leaves unanswered is sent again (at worst an empty session stays behind). */
export async function createSession(
  connection: EngineConnection,
  directory: string,
  timing: AnswerTiming = {},
): Promise<string> {
  await whenServing(connection);
  const session = await untilAnswered(
    (signal) =>
      engineRequest<EngineSession>(connection, "/session" + directoryQuery(directory), {
        method: "POST",
        body: { title: "Corvane" },
        signal,
      }),
    timing,
  );
  if (!session || typeof session.id !== "string") throw new Error("内核没有返回会话编号");
  return session.id;
}

export async function listPermissions(
  connection: EngineConnection,
  directory: string,
  sessionId?: string,
): Promise<PermissionRequest[]> {
  const answer = await engineRequest<unknown>(connection, "/permission" + directoryQuery(directory));
  if (!Array.isArray(answer)) return [];
  const requests = answer as PermissionRequest[];
  return sessionId === undefined ? requests : requests.filter((request) => request?.sessionID === sessionId);
}

export async function replyPermission(
  connection: EngineConnection,
  permissionId: string,
  directory: string,
  reply: PermissionReply,
): Promise<void> {
  await engineRequest(
    connection,
    "/permission/" + segment(permissionId) + "/reply" + directoryQuery(directory),
    {
      method: "POST",
      body: { reply },
    },
  );
}

export async function getSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
): Promise<EngineSession | null> {
  try {
    const session = await engineRequest<EngineSession>(
      connection,
      "/session/" + segment(sessionId) + directoryQuery(directory),
    );
    return looseRecord(session) ? session : null;
  } catch {
    return null;
  }
}

export async function listMessages(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
): Promise<EngineMessage[]> {
  await whenServing(connection);
  const answer = await engineRequest<unknown>(
    connection,
    "/session/" + segment(sessionId) + "/message" + directoryQuery(directory),
  );
  return Array.isArray(answer) ? (answer as EngineMessage[]) : [];
}

/** Root sessions of the workspace (sub-agent sessions are left out), newest change first. */
export async function listSessions(
  connection: EngineConnection,
  directory: string,
): Promise<EngineSession[]> {
  await whenServing(connection);
  const answer = await engineRequest<unknown>(
    connection,
    "/session" + directoryQuery(directory) + "&roots=true",
  );
  if (!Array.isArray(answer)) return [];
  const sessions = answer.filter(
    (entry: unknown): entry is EngineSession => typeof looseRecord(entry)?.id === "string",
  );
  const updated = (session: EngineSession) => session.time?.updated ?? session.time?.created ?? 0;
  return sessions.sort((a, b) => updated(b) - updated(a));
}

export async function renameSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
  title: string,
): Promise<void> {
  await engineRequest(connection, "/session/" + segment(sessionId) + directoryQuery(directory), {
    method: "PATCH",
    body: { title },
  });
}

export async function deleteSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
): Promise<void> {
  await engineRequest(connection, "/session/" + segment(sessionId) + directoryQuery(directory), {
    method: "DELETE",
  });
}

/** The session's system prompt: its "system" context entries joined by a blank line. */
export async function getSessionContext(connection: EngineConnection, sessionId: string): Promise<string> {
  try {
    const answer = await engineRequest<{ data?: unknown }>(
      connection,
      "/api/session/" + segment(sessionId) + "/context",
    );
    const entries = Array.isArray(answer?.data) ? (answer.data as unknown[]) : [];
    return entries
      .map(looseRecord)
      .filter((entry) => entry?.type === "system")
      .map((entry) => (typeof entry?.text === "string" ? entry.text : ""))
      .join("\n\n")
      .trim();
  } catch {
    return "";
  }
}

/** Stops the session's running turn; its open prompt request then ends with the aborted message. */
export async function abortSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
): Promise<void> {
  await engineRequest(connection, "/session/" + segment(sessionId) + "/abort" + directoryQuery(directory), {
    method: "POST",
  });
}

/**
 * Takes the session back to before the user message `messageId`: it and every later message are
 * hidden from the model until unrevertSession, and deleted by the next prompt.
 */
export async function revertSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
  messageId: string,
): Promise<void> {
  await engineRequest(connection, "/session/" + segment(sessionId) + "/revert" + directoryQuery(directory), {
    method: "POST",
    body: { messageID: messageId },
  });
}

/**
 * A new session holding the messages of `sessionId` before `beforeMessageId` (all of them when
 * none is given), under new message ids; answers its id.
 */
export async function forkSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
  beforeMessageId?: string,
): Promise<string> {
  const session = await engineRequest<EngineSession>(
    connection,
    "/session/" + segment(sessionId) + "/fork" + directoryQuery(directory),
    { method: "POST", body: beforeMessageId ? { messageID: beforeMessageId } : {} },
  );
  if (!session || typeof session.id !== "string") throw new Error("内核没有返回会话编号");
  return session.id;
}

/** Brings back every message the session's revert hid. */
export async function unrevertSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
): Promise<void> {
  await engineRequest(
    connection,
    "/session/" + segment(sessionId) + "/unrevert" + directoryQuery(directory),
    {
      method: "POST",
    },
  );
}

export async function summarizeSession(
  connection: EngineConnection,
  sessionId: string,
  directory: string,
  modelId: string,
): Promise<void> {
  await engineRequest(
    connection,
    "/session/" + segment(sessionId) + "/summarize" + directoryQuery(directory),
    {
      method: "POST",
      body: { providerID: "vantorix", modelID: modelId },
    },
  );
}

export async function listSkills(connection: EngineConnection, directory: string): Promise<SkillEntry[]> {
  const answer = await engineRequest<unknown>(connection, "/skill" + directoryQuery(directory));
  if (!Array.isArray(answer)) return [];
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return answer.flatMap((element: unknown) => {
    const entry = looseRecord(element);
    return entry
      ? [{ name: text(entry.name), description: text(entry.description), location: text(entry.location) }]
      : [];
  });
}

export async function getMcpStatus(connection: EngineConnection, directory: string): Promise<McpStatus> {
  try {
    const answer = await engineRequest<unknown>(connection, "/mcp" + directoryQuery(directory));
    return (looseRecord(answer) as McpStatus | undefined) ?? {};
  } catch {
    return {};
  }
}

/** Adds a server to the running engine first; only an accepted server is written to the file,
 * replacing any earlier entry of that name whole (a merge would keep its stale keys). */
export async function addMcpServer(
  connection: EngineConnection,
  directory: string,
  name: string,
  config: unknown,
  configFile: ConfigFile = hostConfigFile,
): Promise<void> {
  await engineRequest(connection, "/mcp" + directoryQuery(directory), {
    method: "POST",
    body: { name, config },
  });
  await configFile.merge({ mcp: { [name]: config } }, [["mcp", name]]);
}

/** Removes the server from the file, then disconnects it in the running engine, if any; the
 * engine forgets it at its next start. */
export async function removeMcpServer(
  connection: EngineConnection | null,
  directory: string,
  name: string,
  configFile: ConfigFile = hostConfigFile,
): Promise<void> {
  await configFile.merge({}, [["mcp", name]]);
  if (!connection) return;
  await engineRequest(connection, "/mcp/" + segment(name) + "/disconnect" + directoryQuery(directory), {
    method: "POST",
  }).catch(() => undefined);
}

/** Asks the engine to connect a configured server again. */
export async function connectMcpServer(
  connection: EngineConnection,
  directory: string,
  name: string,
): Promise<void> {
  await engineRequest(connection, "/mcp/" + segment(name) + "/connect" + directoryQuery(directory), {
    method: "POST",
  });
}

export async function getEngineConfig(
  connection: EngineConnection,
  directory: string,
): Promise<EngineConfig> {
  try {
    const answer = await engineRequest<unknown>(connection, "/config" + directoryQuery(directory));
    return (looseRecord(answer) as EngineConfig | undefined) ?? {};
  } catch {
    return {};
  }
}

/** Reads the app's own configuration file. */
export function readConfigFile(configFile: ConfigFile = hostConfigFile): Promise<unknown> {
  return configFile.merge({});
}

/** Writes the plugin list of the app's own file. Plugins load at the next engine start; the
 * running engine is not patched, since its configuration update writes a file into the workspace. */
export async function writePlugins(
  plugins: unknown[],
  configFile: ConfigFile = hostConfigFile,
): Promise<void> {
  await configFile.merge({ plugin: plugins });
}

export async function listProviders(
  connection: EngineConnection,
  directory: string,
): Promise<ProviderListing> {
  try {
    const answer = await engineRequest<{ all?: unknown; connected?: unknown }>(
      connection,
      "/provider" + directoryQuery(directory),
    );
    return {
      all: Array.isArray(answer?.all) ? (answer.all as EngineProvider[]) : [],
      connected: Array.isArray(answer?.connected) ? (answer.connected as string[]) : [],
    };
  } catch {
    return { all: [], connected: [] };
  }
}

/**
 * The providers configured for this engine, with their models' names and limits. A small answer,
 * unlike `listProviders`, whose full catalogue runs to megabytes.
 */
export async function listConfiguredProviders(
  connection: EngineConnection,
  directory: string,
): Promise<EngineProvider[]> {
  try {
    const answer = await engineRequest<{ providers?: unknown }>(
      connection,
      "/config/providers" + directoryQuery(directory),
    );
    return Array.isArray(answer?.providers) ? (answer.providers as EngineProvider[]) : [];
  } catch {
    return [];
  }
}

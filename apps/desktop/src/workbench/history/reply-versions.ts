// Earlier replies of retried turns, kept in local storage by engine session and turn: the engine
// deletes a reply when its turn is retried, and the thread is read back from the engine.
import type { Settings } from "../settings/settings";
import type { ReplyVersion, ThreadMessage } from "../types";

export const VERSIONS_KEY = "corvane.replyVersions";
const FORMAT = 1;
/** Versions kept per turn; older ones drop off first. */
export const MAX_VERSIONS = 10;

type Sessions = Record<string, Record<string, ReplyVersion[]>>;

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const str = (v: unknown) => (typeof v === "string" ? v : undefined);

function versionOf(value: unknown): ReplyVersion | null {
  if (value === null || typeof value !== "object") return null;
  const r = value as Record<string, unknown>;
  const text = str(r.text);
  if (text === undefined) return null;
  const version: ReplyVersion = { text, created_at: num(r.created_at) ?? 0 };
  const reasoning = str(r.reasoning);
  const model = str(r.model);
  const detail = str(r.detail);
  const tools = num(r.tools);
  const tokens = num(r.tokens);
  if (reasoning) version.reasoning = reasoning;
  if (model) version.model = model;
  if (detail) version.detail = detail;
  if (tools) version.tools = tools;
  if (tokens) version.tokens = tokens;
  if (r.error === true) version.error = true;
  return version;
}

/** What is stored; anything unreadable reads as nothing kept. */
export function readVersions(text: string): Sessions {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  const record = value as { format?: unknown; sessions?: unknown } | null;
  if (!record || record.format !== FORMAT || typeof record.sessions !== "object" || !record.sessions)
    return {};
  const sessions: Sessions = {};
  for (const [session, turns] of Object.entries(record.sessions as Record<string, unknown>)) {
    if (!turns || typeof turns !== "object") continue;
    for (const [turn, list] of Object.entries(turns as Record<string, unknown>)) {
      const versions = Array.isArray(list)
        ? list.map(versionOf).filter((v): v is ReplyVersion => v !== null)
        : [];
      if (versions.length) (sessions[session] ??= {})[turn] = versions;
    }
  }
  return sessions;
}

/** A reply as a version: what it showed, without its live state. Tool calls stay with the thread. */
export function asVersion(message: ThreadMessage): ReplyVersion {
  const version: ReplyVersion = { text: message.text, created_at: message.created_at };
  for (const key of ["reasoning", "tools", "model", "error", "detail", "tokens"] as const) {
    if (message[key] !== undefined) (version as Record<string, unknown>)[key] = message[key];
  }
  return version;
}

/** Keeps the versions of a turn, under the session it lives in. */
export function keepVersions(
  settings: Settings,
  session: string,
  turn: string,
  versions: ReplyVersion[],
): void {
  const sessions = readVersions(settings.read(VERSIONS_KEY));
  (sessions[session] ??= {})[turn] = versions.slice(-MAX_VERSIONS);
  settings.write(VERSIONS_KEY, JSON.stringify({ format: FORMAT, sessions }));
}

/** Puts the kept versions back on the prompts of a thread read from the engine. */
export function withVersions(settings: Settings, session: string, thread: ThreadMessage[]): ThreadMessage[] {
  const turns = readVersions(settings.read(VERSIONS_KEY))[session];
  if (!turns) return thread;
  return thread.map((m) => {
    const versions = m.role === "user" ? turns[m.id.slice(2)] : undefined;
    return versions ? { ...m, replies: versions } : m;
  });
}

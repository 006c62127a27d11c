// Which conversation a permission request or a question belongs to. The engine names the session
// that asked; a subagent asks from a child session of its own, which belongs to the conversation
// of its parent (and so on up). Sessions the app has not seen yet are looked up once.

/** Session id → its parent's id, or null for a session with none. */
export type SessionParents = ReadonlyMap<string, string | null>;

/** The request reaches this conversation; null when no open conversation owns its session;
 *  "unknown" while the session's ancestry is not known yet. */
export type Route = string | null | "unknown";

const MAX_DEPTH = 32;

/**
 * Follows the parents of `session` to the first one a conversation owns. `owners` maps engine
 * session ids to conversation ids.
 */
export function routeSession(
  session: unknown,
  owners: ReadonlyMap<string, string>,
  parents: SessionParents,
): Route {
  if (typeof session !== "string" || session === "") return null;
  let at = session;
  for (let depth = 0; depth < MAX_DEPTH; depth++) {
    const owner = owners.get(at);
    if (owner !== undefined) return owner;
    const parent = parents.get(at);
    if (parent === undefined) return "unknown";
    if (parent === null) return null;
    at = parent;
  }
  // A loop in what the engine reported reaches no one.
  return null;
}

/** The sessions on the way up from `session` whose parents are still to be read. */
export function unknownAncestor(
  session: unknown,
  owners: ReadonlyMap<string, string>,
  parents: SessionParents,
): string | null {
  if (typeof session !== "string" || session === "") return null;
  let at = session;
  for (let depth = 0; depth < MAX_DEPTH; depth++) {
    if (owners.has(at)) return null;
    const parent = parents.get(at);
    if (parent === undefined) return at;
    if (parent === null) return null;
    at = parent;
  }
  return null;
}

/** The parent named by an engine session record, null when it names none. */
export function parentOf(session: unknown): string | null {
  const parent = (session as { parentID?: unknown } | null)?.parentID;
  return typeof parent === "string" && parent !== "" ? parent : null;
}

// The one reader of JSON replies from the engine and the service: the body parsed or nothing,
// the status checked, and a refusal turned into an error by the caller's own text rule.

/** A reply outside 2xx, as the caller's text rule sees it. */
export interface RefusedReply {
  status: number;
  statusText: string;
  /** The parsed body; undefined when empty or not JSON. */
  body: unknown;
  /** The body as text. */
  raw: string;
}

function parseOrNothing(text: string): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** Resolves with the parsed body (undefined when empty or not JSON); rejects with `refuse`'s error outside 2xx. */
export async function readJsonReply<T>(
  response: Response,
  refuse: (reply: RefusedReply) => Error,
): Promise<T | undefined> {
  const raw = await response.text();
  const body = parseOrNothing(raw);
  if (response.status < 200 || response.status > 299) {
    throw refuse({ status: response.status, statusText: response.statusText, body, raw });
  }
  return body as T | undefined;
}

/** An object's fields for loose reading; undefined for anything else, lists included. */
export function looseRecord(value: unknown): Record<string, unknown> | undefined {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : undefined;
}

export function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}
